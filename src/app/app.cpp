#include "app/app.hpp"

#include "calculator/calculator.hpp"
#include "platform/glyph_text.hpp"
#include "streams/exit_status.hpp"
#include "streams/messages.hpp"
#include "streams/stream_io.hpp"

namespace app {

Realisation chooseRealisation(const Surroundings& surroundings) {
  if (surroundings.interactive) return surroundings.placesCursor ? Realisation::Screen : Realisation::Lines;
  return surroundings.keysFromInput ? Realisation::Unseen : Realisation::None;
}

sound::SoundChoice consoleSound() {
  const sound::SoundDecision decision = sound::chooseSound(sound::readSoundEnvironment());
  if (decision.unknownSetting) streams::writeMessage("CRC16CALC_SOUND ignor\xc3\xa9 (valeurs : pcm, bell, off).");
  return decision.choice;
}

int endRun(const Outcome& outcome, const EndOfRun& end) {
  int status = outcome.end.status();
  if (end.writeLastScreen) {
    const std::string text = console::screenAsText(outcome.last, end.lineEnd);
    if (const int error = streams::writeOut(1, text); error != 0) {
      status = streams::reportWriteFailure("sur la sortie standard", error);
    }
  }
  // Not the end of the input: a failure to read it (standard input a
  // directory, a device error), reported as a failed write is.
  if (outcome.readError != 0) status = streams::reportReadFailure(outcome.readError);
  if (!end.notice.empty()) streams::writeMessage(end.notice + ".");
  // The report of a run-time stop. When it cannot be written there is
  // nowhere left to say so: the status does.
  const console::ToolEnd& toolEnd = outcome.end;
  if (!toolEnd.report().empty()) {
    if (!streams::writeLine(console::consoleTextAsUtf8(toolEnd.report()))) status = streams::kStatusWriteFailed;
    if (const std::string hint = calculator::stopReportHint(toolEnd.error(), toolEnd.location()); !hint.empty()) {
      streams::writeMessage(hint);
    }
  }
  return status;
}

}  // namespace app

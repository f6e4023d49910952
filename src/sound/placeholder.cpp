// Removed once the sound output has sources of its own.
namespace sound {}

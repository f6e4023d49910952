// Removed once the terminal realisation has sources of its own.
namespace terminal {}

// Placeholder so that the library has a source until the real ones land.
namespace karuno {}

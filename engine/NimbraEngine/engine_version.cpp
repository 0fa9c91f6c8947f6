namespace nimbra {
// Version of the engine's channel protocol, reported in diagnostics.
extern const char* const kEngineVersion = "1.0.0";
} // namespace nimbra

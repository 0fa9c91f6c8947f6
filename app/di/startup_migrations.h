#pragma once
// The preference migrations start-up runs before any service exists: each brings settings
// stored by an older version up to date once, records that it ran under its own marker and
// never overwrites a value already stored under the new key (apart from the bitrate unit and
// the renamed fallback codecs).
#include <QCoroTask>

namespace orvane {

class PreferenceStore;

// A maximum bitrate of "100" becomes the default "200"; one stored in bits per second
// (1,000,000 or more) becomes megabits per second.
QCoro::Task<void> migrateLegacyBitrateCap(PreferenceStore& store);
// The old bitstream flags and audio behaviour become the per-codec passthrough toggles, the
// passthrough mode, downmixing and the fallback codec.
QCoro::Task<void> migrateAudioPreferenceSplit(PreferenceStore& store);
// The old passthrough preset and output mode become the passthrough mode.
QCoro::Task<void> migrateAudioPassthroughMode(PreferenceStore& store);
// A switched-off trickplay flag becomes the trickplay mode "disabled".
QCoro::Task<void> migrateTrickplayPreferenceConsolidation(PreferenceStore& store);

// The four above, in this order. A failed write ends it with PreferenceWriteError.
QCoro::Task<void> runStartupMigrations(PreferenceStore& store);

} // namespace orvane

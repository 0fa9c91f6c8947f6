#pragma once
// Registers the Orvane.Focus QML module (focus looks, the locked focus row, grid focus memory,
// focus-restoring dialogs, input mode). Call once before loading QML that imports Orvane.Focus;
// the module lives in a static library.
namespace orvane {
void registerFocusQmlTypes();
}

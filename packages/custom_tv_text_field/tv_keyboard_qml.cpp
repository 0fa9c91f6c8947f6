#include "tv_keyboard_qml.h"

#include <orvane_design/design_theme.h>

void qml_register_types_Orvane_TvKeyboard();

namespace orvane {

void registerTvKeyboardQmlTypes()
{
    registerDesignQmlTypes();
    // Referencing the generated registration function keeps the module's types and resources
    // in binaries that link the static library.
    static void (*volatile keep)() = &qml_register_types_Orvane_TvKeyboard;
    (void)keep;
}

} // namespace orvane

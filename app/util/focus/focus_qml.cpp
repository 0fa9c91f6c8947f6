#include "focus_qml.h"

// The registration function qt_add_qml_module generates for the module.
void qml_register_types_Orvane_Focus();

namespace orvane {

void registerFocusQmlTypes()
{
    // Referencing the generated function keeps the module's registration in the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_Focus;
    (void)keep;
}

} // namespace orvane

#include "app/util/pin/pin_qml.h"

void qml_register_types_Orvane_Pin();

namespace orvane {

void registerPinQmlTypes()
{
    // Referencing the generated registration function keeps the module's types and resources
    // in binaries that link the static library.
    static void (*volatile keep)() = &qml_register_types_Orvane_Pin;
    (void)keep;
}

} // namespace orvane

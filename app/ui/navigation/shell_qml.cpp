#include "shell_qml.h"

#include "app/ui/components/component_kit.h"
#include "app/ui/screens/home/home_screen_qml.h"

void qml_register_types_Orvane_Shell();
void qml_register_types_Orvane_SignIn();
void qml_register_types_Orvane_Pin();

namespace orvane {

void registerShellQmlTypes()
{
    registerHomeQmlTypes();
    // Referencing the generated registration function pulls the module's registration (and its
    // resources) out of the static library into the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_Shell;
    (void)keep;
    // The sign-in dialog layer (and the PIN dialog it draws) lie above every page.
    static void (*volatile keepSignIn)() = &qml_register_types_Orvane_SignIn;
    (void)keepSignIn;
    static void (*volatile keepPin)() = &qml_register_types_Orvane_Pin;
    (void)keepPin;
    registerComponentsQmlTypes();
}

} // namespace orvane

#include "app/ui/screens/home/home_screen_qml.h"

#include "app/ui/components/component_kit.h"
#include "app/ui/widgets/media_bar/media_bar_qml.h"
#include "app/util/focus/focus_qml.h"

void qml_register_types_Orvane_Home();

namespace orvane {

void registerHomeQmlTypes()
{
    registerComponentsQmlTypes();
    registerFocusQmlTypes();
    registerMediaBarQmlTypes();
    // Referencing the generated registration function pulls the module's registration (and its
    // resources) out of the static library into the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_Home;
    (void)keep;
}

} // namespace orvane

#include "app/ui/widgets/media_bar/media_bar_qml.h"

#include "app/ui/components/component_kit.h"

#include <QQmlEngine>

void qml_register_types_Orvane_MediaBar();

namespace orvane {

void registerMediaBarQmlTypes()
{
    // Referencing the generated function keeps the module's registration in the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_MediaBar;
    (void)keep;
}

void installMediaBar(QQmlEngine& engine)
{
    installComponentKit(engine);
    registerMediaBarQmlTypes();
}

} // namespace orvane

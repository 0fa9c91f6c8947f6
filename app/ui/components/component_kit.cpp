#include "app/ui/components/component_kit.h"

#include "app/ui/components/artwork_image_provider.h"

#include <orvane_design/design_theme.h>

#include <QQmlEngine>

// The registration function qt_add_qml_module generates for the module.
void qml_register_types_Orvane_Components();

namespace orvane {

void registerComponentsQmlTypes()
{
    registerDesignQmlTypes();
    // Referencing the generated function keeps the module's registration in the binary.
    static void (*volatile keep)() = &qml_register_types_Orvane_Components;
    (void)keep;
}

void installComponentKit(QQmlEngine& engine)
{
    registerComponentsQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!engine.imageProvider(ArtworkImageProvider::kProviderId))
        engine.addImageProvider(ArtworkImageProvider::kProviderId, new ArtworkImageProvider);
}

} // namespace orvane

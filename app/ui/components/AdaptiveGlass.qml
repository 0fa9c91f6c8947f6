// A glass pane around its content: the current glass tier while the glass look is active,
// the solid tier otherwise.
import QtQuick
import Orvane.Design

GlassPane {
    property bool glassLookActive: Theme.isGlass
    tier: glassLookActive ? Theme.glassTier : "solid"
    sigma: 16
}

// A StackView whose pages enter with the application's fade-and-scale transition and leave with
// its reverse; the covered page stays as it is. Timing follows Theme.pageTransition (the
// page-transition speed setting); speed `off` shows pages at once.
import QtQuick
import QtQuick.Controls
import Orvane.Design

StackView {
    id: view

    readonly property var timing: Theme.pageTransition
    readonly property int enterTime: timing.enabled ? timing.duration * timing.forwardSpan : 0
    readonly property int leaveTime: timing.enabled ? timing.duration * timing.reverseSpan : 0
    readonly property int holdEnter: timing.enabled ? timing.duration - enterTime : 0
    readonly property int holdLeave: timing.enabled ? timing.duration - leaveTime : 0

    component Enter: Transition {
        enabled: view.timing.enabled
        SequentialAnimation {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"; from: 0; to: 1
                    duration: view.enterTime
                    easing.type: view.timing.forwardEasing
                }
                NumberAnimation {
                    property: "scale"; from: view.timing.scaleFrom; to: 1
                    duration: view.enterTime
                    easing.type: view.timing.forwardEasing
                }
            }
            PauseAnimation { duration: view.holdEnter }
        }
    }

    component Leave: Transition {
        enabled: view.timing.enabled
        SequentialAnimation {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"; from: 1; to: 0
                    duration: view.leaveTime
                    easing.type: view.timing.reverseEasing
                }
                NumberAnimation {
                    property: "scale"; from: 1; to: view.timing.scaleFrom
                    duration: view.leaveTime
                    easing.type: view.timing.reverseEasing
                }
            }
            PauseAnimation { duration: view.holdLeave }
        }
    }

    // The page being covered or revealed does not move.
    component Still: Transition {
        enabled: view.timing.enabled
        PauseAnimation { duration: view.timing.enabled ? view.timing.duration : 0 }
    }

    pushEnter: Enter {}
    replaceEnter: Enter {}
    popExit: Leave {}
    replaceExit: Still {}
    pushExit: Still {}
    popEnter: Still {}
}

// The offline sync state as a small icon: nothing while idle, a turning sync icon while syncing,
// the cloud-done icon after a sync, the sync-problem icon after a failed one.
import QtQuick
import Orvane.Design
import Orvane.Components

Item {
    id: indicator
    objectName: "syncIndicator"
    // "idle", "syncing", "done" or "error".
    property string syncState: "idle"
    width: syncState === "idle" ? 0 : 18
    height: width
    AdaptiveIcon {
        anchors.centerIn: parent
        visible: indicator.syncState !== "idle"
        size: 18
        name: indicator.syncState === "syncing" ? "sync" : indicator.syncState === "done" ? "cloud_done" : "sync_problem"
        iconColor: indicator.syncState === "syncing" ? Qt.rgba(Qt.color(Theme.colors.onSurface).r, Qt.color(Theme.colors.onSurface).g, Qt.color(Theme.colors.onSurface).b, 0.7)
            : indicator.syncState === "done" ? Theme.colors.statusAvailable : Theme.colors.statusPending
        RotationAnimation on rotation {
            running: indicator.syncState === "syncing"
            from: 0; to: 360; duration: 1000; loops: Animation.Infinite
        }
    }
}

import QtQuick

// The root scene of the application. The shell (router, chrome) replaces this content.
Item {
    id: root
    objectName: "orvaneRoot"
}

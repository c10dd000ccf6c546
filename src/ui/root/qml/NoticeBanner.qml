import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design

// The tracker tab's banner frame: a heading, a line of detail and a row of equal-width buttons
// (the children).
Rectangle {
    id: banner

    property string title: ""
    // An asset before the title, in the title's colour.
    property string titleGlyph: ""
    property color titleColor: WD.palette.textStrong
    property string message: ""
    property color messageColor: WD.palette.textMuted
    default property alias buttons: buttonRow.data

    implicitHeight: column.implicitHeight + 28
    // Announced when it appears or its words change, as an alert is.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Accessible.description: message
    radius: 12
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            WDGlyph {
                objectName: "bannerTitleGlyph"
                visible: banner.titleGlyph !== ""
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: banner.titleGlyph
                color: banner.titleColor
            }

            WDText {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: banner.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: banner.titleColor
            }
        }

        WDText {
            visible: banner.message !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: banner.message
            color: banner.messageColor
        }

        RowLayout {
            id: buttonRow
            visible: buttonRow.children.length > 0
            Layout.fillWidth: true
            spacing: 8
        }
    }
}

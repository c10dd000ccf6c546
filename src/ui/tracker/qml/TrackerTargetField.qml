import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zuvevivezid.Design

// One part of the daily target: a two-digit field, a stepper and its unit. The model keeps the
// value; the field only reports what was typed and shows what the model kept.
RowLayout {
    id: group

    property string value: ""
    property string placeholder: ""
    property string unit: ""
    readonly property alias input: digits

    signal edited(string text)
    signal stepped(int delta)

    spacing: 6

    // Set, not bound: a binding to a value the model keeps unchanged ("123" keeps 12) raises no
    // change, and the field would go on showing what was not kept.
    onValueChanged: digits.text = value
    Component.onCompleted: digits.text = value

    TextField {
        id: digits
        objectName: "digits"
        Accessible.name: group.unit
        Layout.preferredWidth: 44
        horizontalAlignment: TextInput.AlignHCenter
        placeholderText: group.placeholder
        // The palette's own field, not the system's: a light box on a dark popover is unreadable.
        color: WD.palette.textStrong
        placeholderTextColor: WD.palette.textMuted
        font.family: WD.fontFamily
        background: Rectangle {
            implicitHeight: 32
            radius: 8
            color: WD.palette.surfaceSoft
            border.width: 1
            border.color: WD.palette.border
        }
        onTextEdited: {
            group.edited(text)
            if (text !== group.value)
                text = group.value
        }
    }

    Column {
        spacing: 2

        WDSoftButton {
            objectName: "stepUp"
            Accessible.name: qsTr("More %1").arg(group.unit)
            iconSquare: true
            glyph: "Plus"
            glyphSize: 10
            onClicked: group.stepped(1)
        }
        WDSoftButton {
            objectName: "stepDown"
            Accessible.name: qsTr("Fewer %1").arg(group.unit)
            iconSquare: true
            glyph: "Minus"
            glyphSize: 10
            onClicked: group.stepped(-1)
        }
    }

    WDText {
        text: group.unit
        font.pixelSize: 12
    }
}

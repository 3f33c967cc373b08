import QtQuick 2.12
import "outside_text.js" as OutsideText

// One line of a row showing a text that may come from outside the program:
// drawn as plain text on one line, cut short with an ellipsis where the line
// ends. Marks stacked on one letter reach as far above or below the line as
// there are marks; what they draw beyond half the narrowest gap between two
// lines (the rows set them 4 pixels apart) is cut off, so nothing of it lies
// over the row's title or the neighbouring lines. That half gap is what the
// capitals of scripts such as Vietnamese need above the type's ascent.
Item {
    id: lineItem

    property string text: ""
    property alias font: label.font
    property alias color: label.color
    readonly property int markRoom: 2

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Item {
        y: -lineItem.markRoom
        width: lineItem.width
        height: lineItem.height + 2 * lineItem.markRoom
        clip: true

        Text {
            id: label
            y: lineItem.markRoom
            width: lineItem.width
            height: lineItem.height
            text: OutsideText.oneLine(lineItem.text)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
        }
    }
}

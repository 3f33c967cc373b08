import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.0
import QtGraphicalEffects 1.12
import Themes 1.0

Rectangle {
    id: controlItem
    width: 660
    height: 70
    color: "transparent"

    property alias imageSource: titleImage.source
    property alias errorInfo: errorText.text
    property string titleInfo: ""
    property string localInfo: ""
    property string recommendInfo: ""
    property alias backgroundColor: imgRect.color

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: imgRect
            width: 36
            height: 36
            radius: height / 2
            color: "#52c41a"
            Layout.alignment: Qt.AlignVCenter

            Image {
                id: titleImage
                width: 18
                height: 18
                anchors.centerIn: parent
                source: "qrc:/image/discuss.png"
            }
        }

        // The lines show configured and read values, which may be any text:
        // each is drawn on its own line and cut short where the row has no
        // more room, so that the warning beside them keeps its place; nothing
        // of them is drawn outside the row.
        ColumnLayout {
            Layout.leftMargin: 14
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 4
            clip: true

            OutsideTextLine {
                id: titleText
                height: 13
                Layout.fillWidth: true
                text: controlItem.titleInfo
                font.family: "Microsoft YaHei"
                font.pixelSize: 14
                color: "#181818"
            }

            OutsideTextLine {
                id: localText
                height: 13
                Layout.fillWidth: true
                text: controlItem.localInfo
                font.family: "Microsoft YaHei"
                font.pixelSize: 14
                color: "#181818"
                visible: text !== ""
            }

            OutsideTextLine {
                id: recommendText
                height: 11
                Layout.fillWidth: true
                text: controlItem.recommendInfo
                font.family: "Microsoft YaHei"
                font.pixelSize: 12
                color: "#8c8c8c"
                visible: text !== ""
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Item {
            id: errorItem
            width: 60
            Layout.fillHeight: true
            visible: controlItem.errorInfo !== ""
            // The warning is centred here and may be wider than this area:
            // the lines beside it end where it begins.
            Layout.leftMargin: Math.max(0, Math.ceil((errorRow.implicitWidth - width) / 2))

            RowLayout {
                id: errorRow
                anchors.centerIn: parent

                Image {
                    id: errorImage
                    width: 16
                    height: 16
                    source: "qrc:/image/warning.png"
                    Layout.alignment: Qt.AlignHCenter
                }

                Text {
                    id: errorText
                    textFormat: Text.PlainText
                    font.family: "Microsoft YaHei"
                    font.pixelSize: 12
                    color: "#d72f2f"
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WrapAnywhere
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}

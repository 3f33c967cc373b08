import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.0
import QtGraphicalEffects 1.12
import Themes 1.0

Rectangle {
    id: controlItem
    width: 660
    height: 75
    color: "transparent"
    // However many partitions there are, nothing of them is drawn outside
    // the row.
    clip: true

    property alias imageSource: titleImage.source
    property alias backgroundColor: imgRect.color
    property string localInfo: ""
    property string recommendInfo: ""
    property alias diskGridViewModel: diskGridView.model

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

        ColumnLayout {
            Layout.leftMargin: 14
            Layout.alignment: Qt.AlignVCenter
            spacing: 9

            Text {
                id: localText
                height: 13
                text: controlItem.localInfo
                textFormat: Text.PlainText
                font.family: "Microsoft YaHei"
                font.pixelSize: 14
                color: "#181818"
                verticalAlignment: Text.AlignTop
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true

                // The partitions' names and figures come from the system's
                // tools: each is drawn on its own line and cut short when it
                // is wider than the list.
                ListView {
                    id: diskGridView
                    anchors.fill: parent
                    spacing: 10
                    orientation: ListView.Horizontal
                    ScrollBar.horizontal: ScrollBar {}

                    delegate: ColumnLayout {
                        OutsideTextLine {
                            id: letterText
                            height: 11
                            Layout.maximumWidth: diskGridView.width
                            text: modelData.partition
                            font.family: "Microsoft YaHei"
                            font.pixelSize: 12
                            color: "#8c8c8c"
                        }

                        OutsideTextLine {
                            id: capacityText
                            height: 11
                            Layout.maximumWidth: diskGridView.width
                            text: modelData.availablecapability + " GB / " + modelData.capability + " GB"
                            font.family: "Microsoft YaHei"
                            font.pixelSize: 12
                            color: "#8c8c8c"
                        }
                    }
                }
            }
        }
    }
}

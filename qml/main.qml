import QtQuick 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import com.virtual.vdi 1.0

ApplicationWindow {
    id: mainWindow
    title: qsTr("硬件检测")
    width: 740
    height: 570
    visible: true
    flags: Qt.FramelessWindowHint | Qt.WindowMinMaxButtonsHint | Qt.Window

    background: Rectangle {
        anchors.fill: parent
        border.color: "black"
    }

    // Declared first so that it lies beneath everything else and only gets
    // the presses that no other item takes.
    DraggableMouseArea {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: titleBar
            height: 50
            Layout.fillWidth: true
            color: "transparent"

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Image {
                        Layout.leftMargin: 10
                        source: "qrc:/image/hexmir.png"
                    }

                    Text {
                        Layout.leftMargin: 20
                        horizontalAlignment: Text.AlignHCenter
                        clip: true
                        text: qsTr("硬件检测")
                        textFormat: Text.PlainText
                        font.family: "Microsoft YaHei"
                        font.pixelSize: 16
                        color: "#000000"
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }

                    ToolButton {
                        Layout.preferredWidth: 34
                        Layout.preferredHeight: 34
                        Layout.rightMargin: 20
                        z: 10
                        background: null
                        icon.source: "qrc:/image/close-circle.svg"
                        icon.width: 10
                        icon.height: 10
                        icon.color: "black"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTr("关闭")
                        onClicked: {
                            console.debug("close Button clicked ~!!!!")
                            mainWindow.close()
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                    height: 1
                    color: "#dcdcdc"
                }
            }
        }

        ColumnLayout {
            id: contentLayout
            spacing: 15
            Layout.topMargin: 15
            Layout.alignment: Qt.AlignCenter

            HandWareInfo {
                id: cpuInfor
                titleInfo: "CPU"
                localInfo: qsTr("本机") + "：" + hexmir.cpuFrequency + " GHz"
                recommendInfo: qsTr("推荐") + "：" + 2.3 + " GHz" + qsTr("以上")
                errorInfo: hexmir.cpuFrequency < 2.3 ? qsTr("CPU主频低") : ""
                imageSource: "qrc:/image/hardware_cpu.png"
                backgroundColor: "#52c41a"
            }

            Rectangle {
                width: cpuInfor.width
                height: 1
                color: "#000000"
                opacity: 0.08
            }

            HandWareInfo {
                id: memeryInfor
                titleInfo: qsTr("内存")
                localInfo: qsTr("本机") + "：" + hexmir.memoryTotal + " GB"
                recommendInfo: qsTr("推荐") + "：" + 2 + " GB" + qsTr("以上")
                errorInfo: hexmir.memoryTotal < 2 ? qsTr("内存过低") : ""
                imageSource: "qrc:/image/hardware-mem.png"
                backgroundColor: "#52c41a"
            }

            Rectangle {
                width: memeryInfor.width
                height: 1
                color: "#000000"
                opacity: 0.08
            }

            HandWareInfo {
                id: bandwidthInfor
                titleInfo: qsTr("网络")
                localInfo: hexmir.serverinfo.available ? qsTr("状态") + "：" + qsTr("良好") : ""
                recommendInfo: qsTr("客户端当前配置地址") + "：" + hexmir.serverinfo.ip + " : " + hexmir.serverinfo.port
                errorInfo: hexmir.serverinfo.available ? "" : qsTr("故障")
                imageSource: "qrc:/image/hardware_bw.png"
                backgroundColor: "#52c41a"
            }

            Rectangle {
                width: bandwidthInfor.width
                height: 1
                color: "#000000"
                opacity: 0.08
            }

            HarddiskInfo {
                id: resolutionInfor
                localInfo: qsTr("磁盘")
                diskGridViewModel: hexmir.disks
                imageSource: "qrc:/image/hardware-res.png"
                backgroundColor: "#52c41a"
            }

            Rectangle {
                width: resolutionInfor.width
                height: 1
                color: "#000000"
                opacity: 0.08
            }

            HandWareInfo {
                titleInfo: qsTr("系统")
                localInfo: hexmir.os
                recommendInfo: ""
                errorInfo: ""
                imageSource: "qrc:/image/hardware_bw.png"
                backgroundColor: "#52c41a"
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    Hexmir {
        id: hexmir
    }

    Timer {
        id: updateTimer
        interval: 2000
        repeat: true
        running: false
        triggeredOnStart: false
        onTriggered: hexmir.update()
    }

    Component.onCompleted: updateTimer.start()
}

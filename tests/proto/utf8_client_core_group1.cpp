// UTF-8 checks of the first group of client-core messages, under the names the
// protocol library logs them by.

#include "utf8_cases.h"

namespace {

// These rows share CommonSchema's layout, and the ClientCoreGroup1 prefix keeps their test names
// apart when all suites run together. Because the log uses the declaring type, one type can sit
// under several paths. ClientBaseInfo is reached as client_base_info in LoginReq and as content in
// SnapshotReq. The error field of client.LoginResp is logged under common.ErrorData.
INSTANTIATE_TEST_SUITE_P(
        ClientCoreGroup1, Utf8Rule,
        testing::Values(
                Utf8Case { "shareTerminalInList", "client.ShareTerminalInfoResp",
                           "terminal_list.terminal_share_name",
                           "client.ShareTerminalInfo.terminal_share_name" },
                Utf8Case { "uploadDescriptionInFrame", "client.onekeyHelpUploadReq",
                           "onekeyHelpUploadReqMeta.fileName",
                           "client.onekeyHelpUploadReqMeta.fileName" },
                Utf8Case { "emailServerPort", "client.ApplyForEmailResp", "serverPort",
                           "client.ApplyForEmailResp.serverPort" },
                Utf8Case { "hostIpsElement", "client.ApplyForVmResp", "host_ips",
                           "client.ApplyForVmResp.host_ips" },
                Utf8Case { "loginConfigAddress", "client.LoginConfigResp", "corvelleIp",
                           "client.LoginConfigResp.corvelleIp" },
                Utf8Case { "loginUserPassword", "client.LoginResp", "userPassword",
                           "client.LoginResp.userPassword" },
                Utf8Case { "errorInClientResponse", "client.LoginResp", "error.error_msg_zh",
                           "common.ErrorData.error_msg_zh" },
                Utf8Case { "operateTlsPort", "client.OperateForVmResp", "tlsPort",
                           "client.OperateForVmResp.tlsPort" },
                Utf8Case { "upgradeState", "client.UpgradeReq", "state",
                           "client.UpgradeReq.state" },
                Utf8Case { "deskTopPoolFixedPwd", "client.DeskTopPoolResp", "fixedPwd",
                           "client.DeskTopPoolResp.fixedPwd" },
                Utf8Case { "baseInfoInLoginReq", "client.LoginReq",
                           "client_base_info.h5_clientUuid",
                           "client.ClientBaseInfo.h5_clientUuid" },
                Utf8Case { "baseInfoAsSnapshotContent", "client.SnapshotReq", "content.password",
                           "client.ClientBaseInfo.password" },
                Utf8Case { "extendInfoInHeartbeat", "client.HeartbeatReq",
                           "client_extend_info.quillet_version",
                           "client.ClientExtendInfo.quillet_version" },
                Utf8Case { "clientInfoInUsbNotify", "client.USBNotifyReq", "client_info.read_only",
                           "client.ClientInfo.read_only" },
                Utf8Case { "clientUpgradeState", "client.ClientUpgrade", "state",
                           "client.ClientUpgrade.state" },
                Utf8Case { "policyListInControlPolicy", "client.ControlPolicy",
                           "usb_policy.policy_list", "client.USBPolicy.policy_list" },
                Utf8Case { "watermarkColorInControlPolicy", "client.ControlPolicy",
                           "watermark_policy.color", "client.WatermarkPolicy.color" }),
        CaseName());

// Bytes rows can sit beside text rows in the same message type. encryptPassword is reached through
// client_base_info just like the text field h5_clientUuid, and onekeyHelpUploadReq holds both the
// bytes field Content and the text field checked above. The check therefore depends on each
// field's declared type, not on its message. Paths may nest, because setAlongPath walks them the
// same way for both kinds.
INSTANTIATE_TEST_SUITE_P(
        ClientCoreGroup1, BytesFields,
        testing::Values(Utf8Case { "shareTerminalFileData", "client.TransDeskToShareTerminalReq",
                                   "lumo_file_data", "" },
                        Utf8Case { "uploadContent", "client.onekeyHelpUploadReq", "Content", "" },
                        Utf8Case { "encryptedPasswordInLoginReq", "client.LoginReq",
                                   "client_base_info.encryptPassword", "" }),
        CaseName());

} // namespace

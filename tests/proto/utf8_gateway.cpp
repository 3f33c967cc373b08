// UTF-8 rows of the access gateway's messages: every kind of text, at the
// depth where the requests carry the client records.

#include "utf8_cases.h"

namespace {

// The rows take the same shape as the client-core tables. The request records nest under the
// gateway package, so client_base_info.password from gateway.LoginGatewayReq expects
// gateway.ClientBaseInfo.password, not a client-core name. The error record inside
// CheckAuthStatusResp still reports as common.ErrorData.error_msg_zh. Both LoginGatewayReq and
// AuthenticateReq reach client_base_info, and device_type is reached through client_extend_info.
INSTANTIATE_TEST_SUITE_P(
        GatewaySchema, Utf8Rule,
        testing::Values(
                Utf8Case { "checkReqAddress", "gateway.CheckAuthStatusReq", "ip",
                           "gateway.CheckAuthStatusReq.ip" },
                Utf8Case { "checkRespAuthType", "gateway.CheckAuthStatusResp", "auth_type",
                           "gateway.CheckAuthStatusResp.auth_type" },
                Utf8Case { "checkRespErrorText", "gateway.CheckAuthStatusResp",
                           "error.error_msg_zh", "common.ErrorData.error_msg_zh" },
                Utf8Case { "loginRespToken", "gateway.LoginGatewayResp", "gw_access_token",
                           "gateway.LoginGatewayResp.gw_access_token" },
                Utf8Case { "authenticateRespStatus", "gateway.AuthenticateResp", "status",
                           "gateway.AuthenticateResp.status" },
                Utf8Case { "loginReqPassword", "gateway.LoginGatewayReq",
                           "client_base_info.password", "gateway.ClientBaseInfo.password" },
                Utf8Case { "authenticateReqProtocolType", "gateway.AuthenticateReq",
                           "client_base_info.protocol_type",
                           "gateway.ClientBaseInfo.protocol_type" },
                Utf8Case { "loginReqDeviceType", "gateway.LoginGatewayReq",
                           "client_extend_info.device_type",
                           "gateway.ClientExtendInfo.device_type" }),
        CaseName());

} // namespace

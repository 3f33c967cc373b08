// UTF-8 rows of the client-core records from the pool and machine types to
// the temporary-storage check: the checked names at every depth, map entries
// included, and the two blob fields that are never checked.

#include "utf8_cases.h"

namespace {

// Each row gives the case name, the message built, a dotted path from it down to one text field,
// and the full name expected for that field. That name belongs to the type that declares the last
// step, not to the outer message: from client.PoolInfo, "vm_list.address_list.mac" expects
// client.VmAddress.mac, two records down. A map field goes through its generated entry type, so
// "paraMap.key" expects client.SysParaConfig.ParaMapEntry.key. A record from another package keeps
// that package, as error.error_msg_zh gives common.ErrorData.error_msg_zh.
INSTANTIATE_TEST_SUITE_P(
        ClientCoreGroup2, Utf8Rule,
        testing::Values(
                Utf8Case { "poolPasswordTwoByteKey", "client.PoolInfo", "accessPassword",
                           "client.PoolInfo.accessPassword" },
                Utf8Case { "poolDomainPassword", "client.PoolInfo", "authDevice.adAdminPassword",
                           "client.AuthDevice.adAdminPassword" },
                Utf8Case { "poolMachineAddressThreeLevelsDown", "client.PoolInfo",
                           "vm_list.address_list.mac", "client.VmAddress.mac" },
                Utf8Case { "deviceAddressElement", "client.Device", "vm_address.ip_list",
                           "client.VmAddress.ip_list" },
                Utf8Case { "targetVmIdText", "client.TargetVm", "vm_id",
                           "client.TargetVm.vm_id" },
                Utf8Case { "programParameter", "client.Program", "parameter",
                           "client.Program.parameter" },
                Utf8Case { "vmInfoUsedText", "client.VmInfo", "vm_is_used",
                           "client.VmInfo.vm_is_used" },
                Utf8Case { "vmInfoIpElement", "client.VmInfo", "ip_list",
                           "client.VmInfo.ip_list" },
                Utf8Case { "templateInImageList", "client.VoiImageResp", "templates.voiSuffix",
                           "client.Template.voiSuffix" },
                Utf8Case { "isoPoolName", "client.ISOStorage", "poolName",
                           "client.ISOStorage.poolName" },
                Utf8Case { "onekeyHelpScreenShot", "client.OnekeyHelpReq", "screenShotUrl",
                           "client.OnekeyHelpReq.screenShotUrl" },
                Utf8Case { "exchangeDeviceId", "client.ExchangeDataReq", "device_id",
                           "client.ExchangeDataReq.device_id" },
                Utf8Case { "remoteAppInList", "client.RemoteAppListResp", "app_list.displayName",
                           "client.RemoteAppInfo.displayName" },
                Utf8Case { "adminPassword", "client.AdminLoginReq", "pwd",
                           "client.AdminLoginReq.pwd" },
                Utf8Case { "nodeInList", "client.ResourceList", "resourceInfo_list.city",
                           "client.ResourceInfo.city" },
                Utf8Case { "vmReqUuid", "client.VmReq", "vmUuid", "client.VmReq.vmUuid" },
                Utf8Case { "individualVendor", "client.IndividualConfigResp", "vendor_name",
                           "client.IndividualConfigResp.vendor_name" },
                Utf8Case { "saasAppInRequest", "client.SaasAppReq", "saasAppInfo.appName",
                           "client.SaasAppInfo.appName" },
                Utf8Case { "samlBaseInfoPassword", "client.SamlSSOReq", "client_base_info.password",
                           "client.ClientBaseInfo.password" },
                Utf8Case { "sysParaKey", "client.SysParaConfig", "paraMap.key",
                           "client.SysParaConfig.ParaMapEntry.key" },
                Utf8Case { "sysParaValue", "client.SysParaConfig", "paraMap.value",
                           "client.SysParaConfig.ParaMapEntry.value" },
                Utf8Case { "redirectUuid", "client.RedirectStatusReq", "vm_uuid",
                           "client.RedirectStatusReq.vm_uuid" },
                Utf8Case { "redirectElement", "client.RedirectStatusReq", "redirect_list.subClass",
                           "client.RedirectStatusInfo.subClass" },
                Utf8Case { "ldapAdminPassword", "client.LdapConfResp", "admin_password",
                           "client.LdapConfResp.admin_password" },
                Utf8Case { "quantumUserIdText", "client.UserQuantumBindReq", "userId",
                           "client.UserQuantumBindReq.userId" },
                Utf8Case { "gwSignedData", "client.GwAuthenticateReq", "signedData",
                           "client.GwAuthenticateReq.signedData" },
                Utf8Case { "gwRandomOriginal", "client.GwRandomResp", "original",
                           "client.GwRandomResp.original" },
                Utf8Case { "errorTextInTmpStorageResp", "client.CheckTmpStorageSizeResp",
                           "error.error_msg_zh", "common.ErrorData.error_msg_zh" }),
        CaseName());

// The blob rows reuse Utf8Case with an empty expected name, since a bytes field has no checked
// name to report. client.ExchangeDataReq appears in both tables: its text device_id is checked
// above, and its configInfo is listed here. Both instantiations share the ClientCoreGroup2 prefix
// without clashing, because gtest tells instantiations apart by prefix and fixture together,
// giving ClientCoreGroup2/Utf8Rule and ClientCoreGroup2/BytesFields.
INSTANTIATE_TEST_SUITE_P(
        ClientCoreGroup2, BytesFields,
        testing::Values(Utf8Case { "guestConfig", "client.ExchangeDataReq", "configInfo", "" },
                        Utf8Case { "voiData", "client.VoiClientData", "voiInfo", "" }),
        CaseName());

} // namespace

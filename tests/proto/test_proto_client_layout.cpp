// Where the client-core types sit in the generated tables, and why the
// near-twin records cannot stand in for each other on the wire.

#include "client/client_core.pb.h"
#include "proto_test_support.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

namespace {

using google::protobuf::Descriptor;

// The generated tables list a nested type directly ahead of the message that
// declares it.
void collectInTableOrder(const Descriptor *message, std::vector<const Descriptor *> *order)
{
    // Every nested type is visited before its declaring message is appended, giving a
    // children-first order; SysParaConfig's map entry therefore lands one slot ahead of
    // SysParaConfig itself.
    for (int i = 0; i < message->nested_type_count(); ++i)
        collectInTableOrder(message->nested_type(i), order);
    order->push_back(message);
}

TEST(ClientCoreLayout, everyGeneratedClassReadsItsOwnTableEntry)
{
    // Any generated message's descriptor leads to the same file descriptor, so SysParaConfig
    // serves only as a handle to the whole file.
    const google::protobuf::FileDescriptor *file = client::SysParaConfig::descriptor()->file();
    std::vector<const Descriptor *> order;
    for (int i = 0; i < file->message_type_count(); ++i)
        collectInTableOrder(file->message_type(i), &order);
    // 122 counts the top-level messages plus every nested type, map entries included, so adding or
    // removing a message in the proto file changes it.
    ASSERT_EQ(order.size(), 122u);

    for (const Descriptor *message : order) {
        SCOPED_TRACE(message->full_name());
        // The generated factory looks prototypes up by descriptor; a class tied to the wrong table
        // slot would return a prototype whose descriptor differs from the one asked for.
        const google::protobuf::Message *prototype =
                google::protobuf::MessageFactory::generated_factory()->GetPrototype(message);
        ASSERT_TRUE(prototype);
        EXPECT_EQ(prototype->GetDescriptor(), message);
    }
}

TEST(ClientCoreLayout, mapEntryStandsDirectlyBeforeItsMessage)
{
    // These are flat table positions, not top-level indices: SysParaConfig sits at 106 although
    // its top-level index is 105, because its map entry takes 105 in the flat order.
    EXPECT_EQ(client::Device::kIndexInFileMessages, 64);
    EXPECT_EQ(client::SamlSSOResp::kIndexInFileMessages, 104);
    EXPECT_EQ(client::SysParaConfig::kIndexInFileMessages, 106);
    EXPECT_EQ(client::WebAppSetReq::kIndexInFileMessages, 107);
    EXPECT_EQ(client::CheckTmpStorageSizeResp::kIndexInFileMessages, 121);

    const Descriptor *entry = client::SysParaConfig::descriptor()->nested_type(0);
    EXPECT_EQ(entry->full_name(), "client.SysParaConfig.ParaMapEntry");
    EXPECT_TRUE(entry->options().map_entry());
    // The _DoNotUse class is the generated type behind the map entry; building one shows it reads
    // the nested descriptor rather than a top-level one.
    const client::SysParaConfig_ParaMapEntry_DoNotUse entryInstance;
    EXPECT_EQ(entryInstance.GetDescriptor(), entry);
    EXPECT_EQ(client::SysParaConfig::descriptor()->index(), 105);
}

TEST(NearTwins, vmRecordReadAsVmInfoLandsInOtherFields)
{
    client::Vm vm;
    vm.set_os_version("x");
    vm.set_is_port_enable(1);
    const std::string bytes = vm.SerializeAsString();
    // The encoding is pinned so the reparse below starts from known bytes.
    ASSERT_EQ(toHex(bytes), "2A 01 78 38 01");

    client::VmInfo info;
    // Parsing succeeds because nothing in the bytes conflicts with VmInfo's layout; only field
    // numbers and wire types decide where values land, never field names.
    ASSERT_TRUE(info.ParseFromString(bytes));
    ASSERT_EQ(info.ip_list_size(), 1);
    // Vm's os_version number is VmInfo's repeated ip_list, so the text reappears as a list item
    // rather than failing the parse.
    EXPECT_EQ(info.ip_list(0), "x");
    EXPECT_EQ(info.os_version(), "");
    EXPECT_EQ(info.is_port_enable(), 0);
    const google::protobuf::UnknownFieldSet &unknown =
            info.GetReflection()->GetUnknownFields(info);
    // is_port_enable's number has no field in VmInfo, so the value is kept as unknown field 7
    // instead of being dropped.
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), 7);
    EXPECT_EQ(unknown.field(0).varint(), 1u);
}

TEST(NearTwins, vmIdNumberIsNotTheTextOfTargetVm)
{
    client::Vm vm;
    vm.set_vm_id(7);
    client::TargetVm target;
    // The varint written for Vm's integer vm_id does not fill TargetVm's text vm_id; the parser
    // keeps it as a single unknown field and vm_id stays empty.
    ASSERT_TRUE(target.ParseFromString(vm.SerializeAsString()));
    EXPECT_EQ(target.vm_id(), "");
    EXPECT_EQ(target.GetReflection()->GetUnknownFields(target).field_count(), 1);

    target.Clear();
    target.set_vm_id("7");
    client::Vm fromText;
    ASSERT_TRUE(fromText.ParseFromString(target.SerializeAsString()));
    // In the other direction the text "7" is not read as the number 7, so Vm's vm_id stays 0.
    EXPECT_EQ(fromText.vm_id(), 0);
}

} // namespace

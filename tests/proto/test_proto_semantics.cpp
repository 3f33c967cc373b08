// Merging, copying, clearing and swapping generated messages.

#include "common/common_core.pb.h"
#include "common/common_messages.pb.h"
#include "common/stream_message.pb.h"
#include "proto_test_support.h"

#include <gtest/gtest.h>

namespace {

// All three fields are set from the arguments; zero and empty strings are passed where a test
// needs fields the source leaves unset.
common::ErrorData errorRecord(int code, const std::string &zh, const std::string &en)
{
    common::ErrorData error;
    error.set_error_code(code);
    error.set_error_msg_zh(zh);
    error.set_error_msg_en(en);
    return error;
}

// Adds one list entry per name, in argument order; deviceNames reads them back in the same order.
common_message::UsbInfoResp usbInfoWithDevices(std::initializer_list<const char *> names)
{
    common_message::UsbInfoResp usbInfo;
    for (const char *name : names)
        usbInfo.add_usbwriteorblacklist()->set_devicename(name);
    return usbInfo;
}

std::vector<std::string> deviceNames(const common_message::UsbInfoResp &usbInfo)
{
    std::vector<std::string> names;
    for (const auto &device : usbInfo.usbwriteorblacklist())
        names.push_back(device.devicename());
    return names;
}

TEST(Merge, keepsWhatTheSourceLeavesAtDefaultWhereCopyReplacesIt)
{
    // The source's zero code and empty zh count as unset, so MergeFrom keeps the target's 7 and zh
    // and takes "new". CopyFrom clears first, so only the en text remains.
    const common::ErrorData source = errorRecord(0, "", "new");
    common::ErrorData merged = errorRecord(7, "zh", "en");
    merged.MergeFrom(source);
    common::ErrorData copied = errorRecord(7, "zh", "en");
    copied.CopyFrom(source);
    EXPECT_EQ(toHex(merged.SerializeAsString()), "08 07 12 02 7A 68 1A 03 6E 65 77");
    EXPECT_EQ(toHex(copied.SerializeAsString()), "1A 03 6E 65 77");

    common_message::NetStrategyResp available;
    available.set_isavaliable(true);
    // Merging a default message must not turn a true flag back to false.
    available.MergeFrom(common_message::NetStrategyResp());
    EXPECT_TRUE(available.isavaliable());
}

TEST(Merge, subMessagesMergeListsAppendMapValuesReplace)
{
    // The lists append (t1, t2, s1), while the sub-messages merge field by field: code 7 is kept
    // and "e" is added.
    common_message::UsbInfoResp target = usbInfoWithDevices({ "t1", "t2" });
    target.mutable_error()->set_error_code(7);
    common_message::UsbInfoResp source = usbInfoWithDevices({ "s1" });
    source.mutable_error()->set_error_msg_en("e");

    target.MergeFrom(source);
    EXPECT_EQ(deviceNames(target), (std::vector<std::string> { "t1", "t2", "s1" }));
    EXPECT_EQ(target.error().error_code(), 7);
    EXPECT_EQ(target.error().error_msg_en(), "e");

    common_message::VoidResp withoutError;
    common_message::VoidResp withError;
    withError.mutable_error()->set_error_code(3);
    // Merging into an absent sub-message must create the target's own instance, not share the
    // source's; the address check proves this.
    withoutError.MergeFrom(withError);
    ASSERT_TRUE(withoutError.has_error());
    EXPECT_NE(&withoutError.error(), &withError.error());
    EXPECT_EQ(withoutError.error().error_code(), 3);

    common::KeepAliveMessage addresses;
    (*addresses.mutable_macip())["a"] = "1";
    (*addresses.mutable_macip())["b"] = "2";
    common::KeepAliveMessage update;
    (*update.mutable_macip())["b"] = "3";
    (*update.mutable_macip())["c"] = "4";
    // Key b is in both maps, so its value is replaced by the update's; a and c each come from one
    // side only.
    addresses.MergeFrom(update);
    EXPECT_EQ(toHex(deterministicBytes(addresses)),
              "0A 06 0A 01 61 12 01 31 0A 06 0A 01 62 12 01 33 0A 06 0A 01 63 12 01 34");
}

TEST(Merge, unknownFieldsOfTheSourceComeAfterTheTargetsOwn)
{
    common::isUseGatewayReq target;
    // Each string parses as unknown data. The result must be the target's bytes followed by the
    // source's, which shows merge order and not a sort.
    ASSERT_TRUE(target.ParseFromString(fromHex("10 01")));
    common::isUseGatewayReq source;
    ASSERT_TRUE(source.ParseFromString(fromHex("08 07")));
    target.MergeFrom(source);
    EXPECT_EQ(toHex(target.SerializeAsString()), "10 01 08 07");
}

TEST(Copy, isDeep)
{
    common_message::UsbInfoResp original = usbInfoWithDevices({ "d" });
    original.mutable_error()->set_error_code(5);
    // Changes made through the copy's list element and its sub-message must leave the original's
    // values unchanged.
    common_message::UsbInfoResp copy(original);
    copy.mutable_usbwriteorblacklist(0)->set_devicename("changed");
    copy.mutable_error()->set_error_code(6);
    EXPECT_EQ(deviceNames(original), std::vector<std::string> { "d" });
    EXPECT_EQ(original.error().error_code(), 5);

    const common_message::VoidResp withoutError;
    // Copying a message that lacks the sub-message must not create one.
    const common_message::VoidResp copyWithoutError(withoutError);
    EXPECT_FALSE(copyWithoutError.has_error());
}

TEST(Copy, fromItselfChangesNothing)
{
    common_message::UsbInfoResp usbInfo = usbInfoWithDevices({ "a", "b" });
    usbInfo.set_idvredirectother(1);
    const std::string before = usbInfo.SerializeAsString();

    // Both the typed overload and the Message-base overload are tried, since each is a separate
    // path for copying from itself.
    usbInfo.CopyFrom(usbInfo);
    EXPECT_EQ(usbInfo.SerializeAsString(), before);
    static_cast<google::protobuf::Message &>(usbInfo).CopyFrom(
            static_cast<const google::protobuf::Message &>(usbInfo));
    EXPECT_EQ(usbInfo.SerializeAsString(), before);
}

TEST(Clear, leavesSubMessagesAbsentAndDropsUnknownFields)
{
    common_message::AuthStrategyResp response;
    // The parse must succeed and set error, usbinfo and watermarkpolicy, so that each clear below
    // has something to remove.
    ASSERT_TRUE(response.ParseFromString(fromHex("2A 02 08 05 12 00 0A 00 1A 00 78 01")));
    ASSERT_TRUE(response.has_error());

    response.clear_error();
    EXPECT_FALSE(response.has_error());
    // After clearing, the getter returns the shared default instance rather than a fresh object.
    EXPECT_EQ(&response.error(), &common::ErrorData::default_instance());
    response.clear_watermarkpolicy();
    EXPECT_FALSE(response.has_watermarkpolicy());
    EXPECT_EQ(&response.watermarkpolicy(), &common::WatermarkPolicy::default_instance());
    EXPECT_TRUE(response.has_usbinfo());

    // Clear also drops the repeated net entries and any unknown data, which is why the size falls
    // to zero.
    response.Clear();
    EXPECT_FALSE(response.has_usbinfo());
    EXPECT_EQ(response.net_size(), 0);
    EXPECT_EQ(response.ByteSizeLong(), 0u);
}

TEST(Swap, exchangesFieldsAndUnknownFields)
{
    common_message::TerminalTypeReq left;
    // The left side holds data this type does not know; Swap must move it along with the known
    // fields.
    ASSERT_TRUE(left.ParseFromString(fromHex("08 01 1A 01 78")));
    common_message::TerminalTypeReq right;
    right.set_deviceid("d");

    left.Swap(&right);
    EXPECT_EQ(toHex(left.SerializeAsString()), "12 01 64");
    EXPECT_EQ(toHex(right.SerializeAsString()), "08 01 1A 01 78");

    // Swapping with itself must leave the bytes as they were.
    right.Swap(&right);
    EXPECT_EQ(toHex(right.SerializeAsString()), "08 01 1A 01 78");
}

// The protocol library reports a failed check with an exception when it is
// built with them; nothing in the program catches it, so it ends the program
// as the noexcept frame here does.
template<typename Action>
void runUncaught(Action action) noexcept
{
    action();
}

TEST(MergeDeathTest, intoItselfStopsTheProgram)
{
    // The threadsafe style runs the child by re-executing the test binary instead of continuing in
    // a forked copy of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    common_message::VoidResp response;
    response.mutable_error()->set_error_code(1);

    // The pattern allows an optional underscore before this.
    EXPECT_DEATH(runUncaught([&] { response.MergeFrom(response); }),
                 "CHECK failed: \\(&from\\) != \\(_?this\\)");
    EXPECT_DEATH(runUncaught([&] {
                     google::protobuf::Message &message = response;
                     // Through the Message base, the failed check may name the target either this
                     // or to.
                     message.MergeFrom(message);
                 }),
                 "CHECK failed: \\(&from\\) != \\(_?(this|to)\\)");
}

TEST(MergeDeathTest, fromAnotherTypeStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    common_message::VoidResp response;
    // Merging an ErrorData into a VoidResp through the base class must be refused with the
    // type-mismatch message.
    const common::ErrorData error = errorRecord(1, "", "");

    EXPECT_DEATH(runUncaught([&] {
                     static_cast<google::protobuf::Message &>(response).MergeFrom(error);
                 }),
                 "merge messages of different types");
}

} // namespace

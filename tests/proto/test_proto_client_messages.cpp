// What the first group of client-core messages holds beyond the shared rules:
// the upload frame's one-of-two content, the packed group list, presence of
// empty records, and default instances that reach into the common files.

#include "client/client_core.pb.h"
#include "proto_test_support.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Frame = client::onekeyHelpUploadReq;

Frame contentFrame(const std::string &content)
{
    // The frame holds only the content member; the description member is left unset.
    Frame frame;
    frame.set_content(content);
    return frame;
}

Frame descriptionFrame(int64_t taskId, const std::string &fileName)
{
    Frame frame;
    // The first mutable_ call switches the oneof to the description member and creates it; the
    // second reuses the same object.
    frame.mutable_onekeyhelpuploadreqmeta()->set_taskid(taskId);
    frame.mutable_onekeyhelpuploadreqmeta()->set_filename(fileName);
    return frame;
}

TEST(UploadFrame, holdsAtMostOneMember)
{
    Frame frame;
    EXPECT_EQ(frame.oneof_content_case(), Frame::ONEOF_CONTENT_NOT_SET);

    // An empty string still selects the content case, because oneof presence follows which member
    // was set, not its value.
    frame.set_content("");
    EXPECT_EQ(frame.oneof_content_case(), Frame::kContent);

    // Taking the mutable description replaces the content member, so content() reads as empty
    // again.
    frame.mutable_onekeyhelpuploadreqmeta()->set_taskid(5);
    EXPECT_EQ(frame.oneof_content_case(), Frame::kOnekeyHelpUploadReqMeta);
    EXPECT_EQ(frame.content(), "");

    frame.set_content("x");
    EXPECT_EQ(frame.oneof_content_case(), Frame::kContent);
    // Once content is set again, the description accessor falls back to the type's default
    // instance rather than returning the earlier object.
    EXPECT_EQ(&frame.onekeyhelpuploadreqmeta(), &client::onekeyHelpUploadReqMeta::default_instance());

    frame.Clear();
    EXPECT_EQ(frame.oneof_content_case(), Frame::ONEOF_CONTENT_NOT_SET);
    // A cleared frame has no member and serialises to zero bytes.
    EXPECT_EQ(frame.ByteSizeLong(), 0u);
}

TEST(UploadFrame, setAllocatedTakesTheDescriptionOrLeavesNone)
{
    Frame frame = contentFrame("x");
    // Passing null to set_allocated clears whatever member was held and leaves no case set.
    frame.set_allocated_onekeyhelpuploadreqmeta(nullptr);
    EXPECT_EQ(frame.oneof_content_case(), Frame::ONEOF_CONTENT_NOT_SET);

    auto *description = new client::onekeyHelpUploadReqMeta;
    description->set_taskid(7);
    // set_allocated takes ownership of the heap object, so the test does not delete it; the frame
    // then exposes that very pointer.
    frame.set_allocated_onekeyhelpuploadreqmeta(description);
    EXPECT_EQ(frame.oneof_content_case(), Frame::kOnekeyHelpUploadReqMeta);
    EXPECT_EQ(&frame.onekeyhelpuploadreqmeta(), description);
}

TEST(UploadFrame, mergeTakesTheSourcesMember)
{
    Frame target = descriptionFrame(5, "a.b");
    // Merging from a frame with no member leaves the target's member untouched.
    target.MergeFrom(Frame());
    EXPECT_EQ(toHex(target.SerializeAsString()), "12 07 08 05 12 03 61 2E 62");

    Frame descriptions = descriptionFrame(5, "a.b");
    // Two descriptions merge field by field: the source's taskid 6 replaces 5, while the source's
    // empty file name leaves "a.b" in place.
    descriptions.MergeFrom(descriptionFrame(6, ""));
    EXPECT_EQ(toHex(descriptions.SerializeAsString()), "12 07 08 06 12 03 61 2E 62");

    // A source holding the other member replaces the target's member outright, even though that
    // content is empty.
    target.MergeFrom(contentFrame(""));
    EXPECT_EQ(target.oneof_content_case(), Frame::kContent);
    EXPECT_EQ(toHex(target.SerializeAsString()), "0A 00");

    // Switching back from content starts a fresh description, so nothing of the earlier "a.b"
    // survives; the source's taskid 0 adds no bytes.
    target.MergeFrom(descriptionFrame(0, "c"));
    EXPECT_EQ(toHex(target.SerializeAsString()), "12 03 12 01 63");

    // The cast sends the call through the base-class overload, which must give the same result as
    // the typed one.
    static_cast<google::protobuf::Message &>(target).MergeFrom(contentFrame("y"));
    EXPECT_EQ(toHex(target.SerializeAsString()), "0A 01 79");
}

TEST(UploadFrame, copyFromAFrameWithoutMemberLeavesNone)
{
    Frame target = descriptionFrame(5, "");
    // CopyFrom clears the target first, so copying a frame with no member leaves none behind.
    target.CopyFrom(Frame());
    EXPECT_EQ(target.oneof_content_case(), Frame::ONEOF_CONTENT_NOT_SET);

    const Frame copy(contentFrame("x"));
    EXPECT_EQ(copy.content(), "x");
}

TEST(UploadFrame, swapMovesTheMembers)
{
    Frame withContent = contentFrame("x");
    Frame withDescription = descriptionFrame(5, "");
    // The address is kept to show that Swap moves the owned sub-message between frames rather than
    // copying it.
    const client::onekeyHelpUploadReqMeta *description = &withDescription.onekeyhelpuploadreqmeta();

    withContent.Swap(&withDescription);
    EXPECT_EQ(withContent.oneof_content_case(), Frame::kOnekeyHelpUploadReqMeta);
    EXPECT_EQ(&withContent.onekeyhelpuploadreqmeta(), description);
    EXPECT_EQ(withDescription.oneof_content_case(), Frame::kContent);
    EXPECT_EQ(withDescription.content(), "x");
}

TEST(UploadFrame, reflectionReadsTheUnsetMembersDefaults)
{
    const Frame frame = contentFrame("x");
    const google::protobuf::FieldDescriptor *member =
            Frame::descriptor()->FindFieldByName("onekeyHelpUploadReqMeta");
    ASSERT_TRUE(member);
    EXPECT_FALSE(frame.GetReflection()->HasField(frame, member));
    // Reading an unset oneof member through reflection yields the type's default instance, not
    // null.
    EXPECT_EQ(&frame.GetReflection()->GetMessage(frame, member),
              &client::onekeyHelpUploadReqMeta::default_instance());
    // Lookup by name uses the field name as written in the proto file, here capitalised, unlike
    // the lowercase accessors.
    EXPECT_TRUE(frame.GetReflection()->HasField(frame, Frame::descriptor()->FindFieldByName("Content")));
}

TEST(GroupIds, parsingAppendsToTheListHeld)
{
    client::LoginResp login;
    login.add_usergroupid(1);
    login.add_pool_list()->set_id(1);
    // MergeFromString appends parsed repeated values after those already held, so the prior group
    // id 1 and pool id 1 stay at the front.
    ASSERT_TRUE(login.MergeFromString(fromHex("88 01 05 8A 01 02 06 07 2A 02 08 02")));
    EXPECT_EQ(std::vector<int64_t>(login.usergroupid().begin(), login.usergroupid().end()),
              (std::vector<int64_t> { 1, 5, 6, 7 }));
    ASSERT_EQ(login.pool_list_size(), 2);
    EXPECT_EQ(login.pool_list(1).id(), 2);
}

TEST(Presence, anEmptyRecordIsKeptApartFromNone)
{
    client::CheckPasswordResp response;
    // A zero-length sub-message still marks the field present; the empty parse that follows clears
    // it, since ParseFromString clears before reading.
    ASSERT_TRUE(response.ParseFromString(fromHex("0A 00")));
    EXPECT_TRUE(response.has_error());
    ASSERT_TRUE(response.ParseFromString(""));
    EXPECT_FALSE(response.has_error());

    client::USBNotifyReq request;
    ASSERT_TRUE(request.ParseFromString(fromHex("12 00")));
    // Only the record whose number appears in the bytes becomes present; the other stays absent.
    EXPECT_FALSE(request.has_client_base_info());
    EXPECT_TRUE(request.has_client_info());
}

TEST(DefaultInstances, unsetRecordsReadAsTheDefaultsOfTheirTypesAcrossFiles)
{
    const client::LoginResp &login = client::LoginResp::default_instance();
    EXPECT_FALSE(login.has_error());
    // Unset sub-message accessors on a default instance return their own types' default instances,
    // including types from the common files.
    EXPECT_EQ(&login.error(), &common::ErrorData::default_instance());
    EXPECT_EQ(&login.idvusbpolicy(), &common_message::IdvUSBPolicy::default_instance());
    EXPECT_EQ(&login.web_app_set(), &client::WebAppSet::default_instance());

    const client::ControlPolicy &policy = client::ControlPolicy::default_instance();
    EXPECT_EQ(&policy.watermark_policy(), &client::WatermarkPolicy::default_instance());

    const google::protobuf::Message *prototype =
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(
                    client::LoginResp::descriptor());
    // The factory's prototype for a generated type is that type's default instance itself.
    EXPECT_EQ(prototype, &login);
}

TEST(ControlPolicyMerge, mergesEachPolicyAndAppendsTheLists)
{
    client::ControlPolicy target;
    target.mutable_usb_policy()->set_enable(1);
    target.mutable_usb_policy()->add_policy_list("a");
    target.mutable_mix_cal_policy()->add_program_list()->set_name("p");

    client::ControlPolicy source;
    source.mutable_usb_policy()->set_usbredirectcamera(1);
    source.mutable_usb_policy()->add_policy_list("b");
    source.mutable_mix_cal_policy()->add_program_list()->set_name("q");
    source.mutable_share_policy()->set_drivers(1);

    // MergeFrom recurses into policies present on both sides: set scalars from the source
    // overwrite, repeated lists append after the target's, and a policy only in the source is
    // created in the target.
    target.MergeFrom(source);
    EXPECT_EQ(target.usb_policy().enable(), 1);
    EXPECT_EQ(target.usb_policy().usbredirectcamera(), 1);
    EXPECT_EQ(std::vector<std::string>(target.usb_policy().policy_list().begin(),
                                       target.usb_policy().policy_list().end()),
              (std::vector<std::string> { "a", "b" }));
    ASSERT_EQ(target.mix_cal_policy().program_list_size(), 2);
    EXPECT_EQ(target.mix_cal_policy().program_list(1).name(), "q");
    EXPECT_TRUE(target.has_share_policy());
    // Neither side set watermark_policy, so the merge does not create it.
    EXPECT_FALSE(target.has_watermark_policy());
}

} // namespace

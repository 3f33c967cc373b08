// The schema files that the program registers, read back through reflection
// from the generated pool and compared with their transcription under data/.

#include "client/client_stream.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>

namespace {

using namespace google::protobuf;

// The data files are read one after the other as one text, so that one schema
// file's transcription may run on over several of them.
std::map<std::string, std::string> expectedFiles(const std::vector<std::string> &dataFiles)
{
    // Keys are the names after each "file " header; current points into the map entry of the last
    // header seen and is kept across data files, so a transcription carries on into the next data
    // file until another header appears. Lines before the first header are dropped because current
    // is still null.
    std::map<std::string, std::string> files;
    std::string *current = nullptr;
    for (const std::string &dataFile : dataFiles) {
        // HALVEX_PROTO_TEST_DATA must be a string literal, since it is joined to "/" by
        // adjacent-literal concatenation. A file that fails to open is reported, and the loop goes
        // on with the next one.
        std::ifstream data(HALVEX_PROTO_TEST_DATA "/" + dataFile);
        EXPECT_TRUE(data.is_open()) << dataFile;
        std::string line;
        while (std::getline(data, line)) {
            // Blank lines and lines starting with '#' never reach the comparison; describeFile
            // emits neither kind.
            if (line.empty() || line[0] == '#')
                continue;
            // rfind with position 0 tests only for the prefix. For "file a.proto" the key is
            // "a.proto". The header line itself is appended too, because describeFile starts with
            // the same line. A repeated header appends to the existing entry.
            if (line.rfind("file ", 0) == 0)
                current = &files[line.substr(5)];
            if (current)
                *current += line + '\n';
        }
    }
    return files;
}

// Every option that is set, so that one nobody asked for shows up.
std::vector<std::string> setOptions(const Message &options)
{
    // ListFields yields only the fields present in the options message, in field-number order, so
    // options left unset produce no entry.
    std::vector<const FieldDescriptor *> fields;
    options.GetReflection()->ListFields(options, &fields);
    std::vector<std::string> entries;
    for (const FieldDescriptor *field : fields) {
        std::string value;
        // Index -1 asks for the singular value of the field.
        TextFormat::PrintFieldValueToString(options, field, -1, &value);
        entries.push_back(field->name() + " " + value);
    }
    // Anything held as unknown fields is reported only as the word custom, without its content.
    if (!options.GetReflection()->GetUnknownFields(options).empty())
        entries.push_back("custom");
    return entries;
}

// Entries are separated by single spaces. An empty list gives an empty string, which
// describeMessage uses to decide whether to print a bracket at all.
std::string joined(const std::vector<std::string> &entries)
{
    std::string text;
    for (const std::string &entry : entries)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Each option gets its own "option name value" line, in the order setOptions returns.
void describeOptions(const Message &options, std::string *out)
{
    for (const std::string &entry : setOptions(options))
        *out += "option " + entry + '\n';
}

// Message and enum fields print the full name of their type; scalar fields print the type name. A
// map field prints the full name of its entry message, since that is its message_type.
std::string typeOf(const FieldDescriptor *field)
{
    if (field->message_type())
        return field->message_type()->full_name();
    if (field->enum_type())
        return field->enum_type()->full_name();
    return field->type_name();
}

// is_map is tested first because a map field is also repeated.
std::string labelOf(const FieldDescriptor *field)
{
    if (field->is_map())
        return "map";
    return field->is_repeated() ? "repeated" : "singular";
}

// The enum's own options come right after its header, and each value's options come right after
// that value's line, in declaration order.
void describeEnum(const EnumDescriptor *enumType, std::string *out)
{
    *out += "enum " + enumType->full_name() + '\n';
    describeOptions(enumType->options(), out);
    for (int i = 0; i < enumType->value_count(); ++i) {
        const EnumValueDescriptor *value = enumType->value(i);
        *out += "value " + std::to_string(value->number()) + " " + value->name() + '\n';
        describeOptions(value->options(), out);
    }
}

// Nested messages first: the order of the generated tables.
void describeMessage(const Descriptor *message, std::string *out)
{
    // Recursing before the header line puts the innermost types first. Map entry types are nested
    // types too, so they appear here.
    for (int i = 0; i < message->nested_type_count(); ++i)
        describeMessage(message->nested_type(i), out);
    *out += "message " + message->full_name();
    // The marker appears when the generated factory returns no prototype for this descriptor.
    if (!MessageFactory::generated_factory()->GetPrototype(message))
        *out += " [no generated class]";
    *out += '\n';
    describeOptions(message->options(), out);
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor *field = message->field(i);
        *out += "field " + std::to_string(field->number()) + " " + field->name() + " "
                + typeOf(field) + " " + labelOf(field);
        // Only the presence of a default value is recorded, not the value itself; json_name is
        // recorded with its text.
        if (field->has_json_name())
            *out += " [json_name " + field->json_name() + "]";
        if (field->has_default_value())
            *out += " [default]";
        if (field->containing_oneof())
            *out += " [oneof " + field->containing_oneof()->name() + "]";
        // Field options go in one bracket on the field's own line, unlike message options, which
        // take separate lines.
        const std::string options = joined(setOptions(field->options()));
        if (!options.empty())
            *out += " [" + options + "]";
        *out += '\n';
    }
    for (int i = 0; i < message->enum_type_count(); ++i)
        describeEnum(message->enum_type(i), out);
    // Extensions and reserved declarations are recorded only as present, not with their ranges or
    // names.
    if (message->extension_range_count() || message->extension_count())
        *out += "extensions\n";
    if (message->reserved_range_count() || message->reserved_name_count())
        *out += "reserved\n";
}

// The proto copy serves two purposes: its encoded size, and the per-method has_options check
// further down. CopyTo leaves out source locations, so comments in the schema do not affect the
// size.
std::string describeFile(const FileDescriptor *file)
{
    FileDescriptorProto proto;
    file->CopyTo(&proto);

    std::string out = "file " + file->name() + '\n';
    out += std::string("syntax ") + FileDescriptor::SyntaxName(file->syntax()) + '\n';
    out += "package " + file->package() + '\n';
    // A public import is also a dependency, so it is listed twice: once as "import" and again as
    // "import public".
    for (int i = 0; i < file->dependency_count(); ++i)
        out += "import " + file->dependency(i)->name() + '\n';
    for (int i = 0; i < file->public_dependency_count(); ++i)
        out += "import public " + file->public_dependency(i)->name() + '\n';
    describeOptions(file->options(), &out);
    // The size catches any change to the descriptor's content that alters its encoded length, even
    // one that none of the text lines show.
    out += "descriptor " + std::to_string(proto.SerializeAsString().size()) + '\n';
    for (int i = 0; i < file->message_type_count(); ++i)
        describeMessage(file->message_type(i), &out);
    for (int i = 0; i < file->enum_type_count(); ++i)
        describeEnum(file->enum_type(i), &out);
    if (file->extension_count())
        out += "extensions\n";
    for (int i = 0; i < file->service_count(); ++i) {
        const ServiceDescriptor *service = file->service(i);
        out += "service " + service->full_name() + '\n';
        describeOptions(service->options(), &out);
        for (int j = 0; j < service->method_count(); ++j) {
            const MethodDescriptor *method = service->method(j);
            // The two streaming flags map to four labels; for example, client false and server
            // true gives "server-stream".
            const bool streamsIn = method->client_streaming();
            const bool streamsOut = method->server_streaming();
            out += "method " + method->name() + " " + method->input_type()->full_name() + " "
                    + method->output_type()->full_name() + " "
                    + (streamsIn ? (streamsOut ? "bidi" : "client-stream")
                                 : (streamsOut ? "server-stream" : "unary"));
            // Presence is checked on the copied proto rather than on the descriptor, so an
            // explicitly empty options block prints "{}" while a method without one prints
            // nothing. The indices i and j line up because CopyTo keeps service and method order.
            if (proto.service(i).method(j).has_options())
                out += " {" + joined(setOptions(method->options())) + "}";
            out += '\n';
        }
    }
    return out;
}

// ASSERT_TRUE returns from this helper, not from the test, so a file missing from the pool stops
// the checks for every file after it in the map.
void expectRegisteredAsTranscribed(const std::map<std::string, std::string> &expected)
{
    for (const auto &[name, transcription] : expected) {
        SCOPED_TRACE(name);
        const FileDescriptor *file = DescriptorPool::generated_pool()->FindFileByName(name);
        ASSERT_TRUE(file);
        EXPECT_EQ(describeFile(file), transcription);
    }
}

TEST(Schema, registeredFilesMatchTheirTranscription)
{
    // The count pins how many schema files the single data file must describe.
    const std::map<std::string, std::string> expected = expectedFiles({ "common_schema.txt" });
    ASSERT_EQ(expected.size(), 5u);
    expectRegisteredAsTranscribed(expected);
}

// One part per group of declarations, in the order of the schema file.
TEST(Schema, clientCoreMatchesItsTranscription)
{
    // Parts are joined in the listed order, so the expected text follows that order, and together
    // they must name exactly one file.
    const std::map<std::string, std::string> expected = expectedFiles(
            { "client_core/00-file.txt", "client_core/10-group1.txt",
              "client_core/20-group2.txt", "client_core/30-service.txt" });
    ASSERT_EQ(expected.size(), 1u);
    expectRegisteredAsTranscribed(expected);
}

TEST(Schema, gatewayAndClientStreamMatchTheirTranscription)
{
    // Two data files, one file header each, give two expected entries.
    const std::map<std::string, std::string> expected =
            expectedFiles({ "gateway_schema.txt", "client_stream_schema.txt" });
    ASSERT_EQ(expected.size(), 2u);
    expectRegisteredAsTranscribed(expected);
}

// No field is typed with these identifiers, so only the generated check
// tells a peer's number from one of them.
TEST(Schema, clientMessageIdsAreExactlyTheDeclaredOnes)
{
    // Values just beside declared ones, such as 19999, 20001 and 26006, show that the check
    // accepts exact numbers and not ranges between them.
    for (const int declared : { 0, 20000, 25005, 26005 })
        EXPECT_TRUE(client::ClientMsgID_IsValid(declared)) << declared;
    for (const int undeclared : { 1, 19999, 20001, 25000, 26006, -1, -20000 })
        EXPECT_FALSE(client::ClientMsgID_IsValid(undeclared)) << undeclared;
    // Both the descriptor name and the Name lookup must come from the same generated enum.
    EXPECT_EQ(client::ClientMsgID_descriptor()->full_name(), "client.ClientMsgID");
    EXPECT_EQ(client::ClientMsgID_Name(client::REQ_HALDOR_LOG_OFF), "REQ_HALDOR_LOG_OFF");
}

} // namespace

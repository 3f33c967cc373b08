# Adds to the stub that the gRPC plug-in generated from one schema file, for
# every unary method, the callback member whose request comes already
# serialized in a grpc::ByteBuffer. Older releases of the plug-in wrote this
# overload and callers of the stub still use it; the bytes go out as they
# are, no protobuf step runs for the request.
#
# Run right after protoc, on its fresh output:
#   cmake -DPROTOC=<protoc> -DSCHEMA=<schema file> -DDESCRIPTOR_SET=<its descriptor set>
#         -DHEADER=<.grpc.pb.h> -DSOURCE=<.grpc.pb.cc> -P serialized_request_callbacks.cmake
#
# Each member is placed directly behind the plug-in's typed callback member
# of the same method, in the interface, in the implementing class and in the
# source. The schema's own description, not the code, says which methods are
# unary: when a plug-in release writes its typed members in another form, a
# method gets no member (or one too many), and the build stops, naming the
# methods, instead of dropping members unnoticed.
cmake_minimum_required(VERSION 3.20)

function(fail why)
    # Without the output the next build runs protoc again instead of taking
    # the half-finished files for up to date.
    file(REMOVE ${HEADER} ${SOURCE})
    message(FATAL_ERROR "${why}")
endfunction()

# The names of the methods that neither stream their requests nor their
# responses, from protoc's text form of a descriptor set, in which every
# method's fields stand one level deeper than its "method {".
function(unary_method_names description out)
    string(REGEX MATCHALL "\n    method {\n(      [^\n]*\n)*" methods "${description}")
    list(FILTER methods EXCLUDE REGEX "\n      (client|server)_streaming: true\n")
    list(TRANSFORM methods REPLACE "^\n    method {\n      name: \"([A-Za-z0-9_]+)\".*" "\\1")
    set(${out} ${methods} PARENT_SCOPE)
endfunction()

# The methods named by the members in <text> that <pattern> matches, its
# first group being the method's name.
function(member_names pattern text out)
    string(REGEX MATCHALL "${pattern}" members "${text}")
    list(TRANSFORM members REPLACE "${pattern}" "\\1")
    set(${out} ${members} PARENT_SCOPE)
endfunction()

# Stops unless <file> got exactly one member, in <place>, for each unary method.
function(expect_one_each file place)
    set(missing)
    set(surplus ${ARGN})
    foreach(method IN LISTS unary)
        list(FIND surplus ${method} at)
        if(at EQUAL -1)
            list(APPEND missing ${method})
        else()
            list(REMOVE_AT surplus ${at})
        endif()
    endforeach()
    if(NOT "${missing}${surplus}" STREQUAL "")
        list(JOIN missing ", " missing)
        list(JOIN surplus ", " surplus)
        string(CONCAT why
            "${file}: the serialized-request callbacks ${place} do not match the unary methods "
            "of ${SCHEMA}: none for [${missing}], one too many for [${surplus}]; the gRPC plug-in "
            "writes its callback members in a form this step does not know")
        fail("${why}")
    endif()
endfunction()

execute_process(
    COMMAND ${PROTOC} --decode=google.protobuf.FileDescriptorSet google/protobuf/descriptor.proto
    INPUT_FILE ${DESCRIPTOR_SET}
    OUTPUT_VARIABLE description
    ERROR_VARIABLE decode_error
    RESULT_VARIABLE decode_result)
if(NOT decode_result EQUAL 0)
    fail("${DESCRIPTOR_SET}: cannot read the description of ${SCHEMA}: ${decode_error}")
endif()
unary_method_names("${description}" unary)

set(name "([A-Za-z0-9_]+)")
set(type "[A-Za-z0-9_:]+")
set(typed_parameters
    "\\(::grpc::ClientContext\\* context, const ${type}\\* request, (${type})\\* response, std::function<void\\(::grpc::Status\\)>")
set(serialized_parameters
    "(::grpc::ClientContext* context, const ::grpc::ByteBuffer* request, \\3* response, std::function<void(::grpc::Status)>")
set(serialized_request "\\(::grpc::ClientContext\\* context, const ::grpc::ByteBuffer\\* request,")

file(READ ${HEADER} header)
string(REGEX REPLACE
    "\n( *)virtual void ${name}${typed_parameters}\\) = 0;"
    "\\0\n\\1virtual void \\2${serialized_parameters}) = 0;"
    header "${header}")
string(REGEX REPLACE
    "\n( *)void ${name}${typed_parameters}\\) override;"
    "\\0\n\\1void \\2${serialized_parameters}) override;"
    header "${header}")

file(READ ${SOURCE} source)
string(REGEX REPLACE
    "\nvoid (${type})::Stub::async::${name}${typed_parameters} f\\) {\n[^\n]*\n}\n"
    "\\0\nvoid \\1::Stub::async::\\2(::grpc::ClientContext* context, const ::grpc::ByteBuffer* request, \\3* response, std::function<void(::grpc::Status)> f) {\n  ::grpc::internal::CallbackUnaryCall< ::grpc::ByteBuffer, \\3>(stub_->channel_.get(), stub_->rpcmethod_\\2_, context, request, response, std::move(f));\n}\n"
    source "${source}")

member_names("virtual void ${name}${serialized_request}" "${header}" declared)
member_names("\n *void ${name}${serialized_request}" "${header}" overridden)
member_names("::Stub::async::${name}${serialized_request}" "${source}" defined)
expect_one_each(${HEADER} "declared in the interface" ${declared})
expect_one_each(${HEADER} "overridden in the implementing class" ${overridden})
expect_one_each(${SOURCE} "defined" ${defined})

# Said in the plug-in's opening comment, which asks for no local change.
if(NOT "${unary}" STREQUAL "")
    set(source_line "// source: ${SCHEMA}\n")
    set(note "// The build added the callback members that take a serialized request (proto/serialized_request_callbacks.cmake).\n")
    string(REPLACE "${source_line}" "${source_line}${note}" header "${header}")
    string(REPLACE "${source_line}" "${source_line}${note}" source "${source}")
endif()

file(WRITE ${HEADER} "${header}")
file(WRITE ${SOURCE} "${source}")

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
# source. The schema's own description, not the code, says how many unary
# methods there are: when a plug-in release writes its typed members in
# another form, fewer (or more) members are added than the schema has unary
# methods, and the build stops instead of dropping members unnoticed.

function(fail why)
    # Without the output the next build runs protoc again instead of taking
    # the half-finished files for up to date.
    file(REMOVE ${HEADER} ${SOURCE})
    message(FATAL_ERROR "${why}")
endfunction()

function(count_matches pattern text out)
    string(REGEX MATCHALL "${pattern}" matches "${text}")
    list(LENGTH matches count)
    set(${out} ${count} PARENT_SCOPE)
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
count_matches("\n *method {" "${description}" methods)
# A method streaming both ways carries both flags; the match takes them as one.
count_matches("_streaming: true\n( *server_streaming: true\n)?" "${description}" streaming)
math(EXPR unary "${methods} - ${streaming}")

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

count_matches("virtual void [A-Za-z0-9_]+${serialized_request}" "${header}" declared)
count_matches("\n *void [A-Za-z0-9_]+${serialized_request}" "${header}" overridden)
count_matches("::Stub::async::[A-Za-z0-9_]+${serialized_request}" "${source}" defined)
foreach(added declared overridden defined)
    if(NOT ${added} EQUAL unary)
        string(CONCAT why
            "${HEADER}: ${declared} serialized-request callbacks declared, ${overridden} "
            "overridden and ${defined} defined, but ${SCHEMA} has ${unary} unary methods; "
            "the gRPC plug-in writes its callback members in a form this step does not know")
        fail("${why}")
    endif()
endforeach()

file(WRITE ${HEADER} "${header}")
file(WRITE ${SOURCE} "${source}")

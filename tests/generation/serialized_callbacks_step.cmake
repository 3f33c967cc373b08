# The serialized-request step, run as the build runs it, on the gRPC plug-in's
# code for a small schema, and on copies of that code in which one unary
# method's typed callback member is written as another's: the numbers of
# members still agree there, one method has two and one none, and the step
# must stop and name the file it cannot complete.
#
#   cmake -DPROTOC=<protoc> -DPLUGIN=<grpc_cpp_plugin> -DSTEP=<the step's script>
#         -DFIXTURE_DIR=<directory of callbacks_fixture.proto> -DWORK=<scratch directory>
#         -P serialized_callbacks_step.cmake
cmake_minimum_required(VERSION 3.20)

set(schema callbacks_fixture.proto)
set(descriptor_set ${WORK}/plugin/callbacks_fixture.desc)
set(note "// The build added the callback members that take a serialized request (proto/serialized_request_callbacks.cmake).")
set(typed "(::grpc::ClientContext* context, const ::fixture::Ping* request, ::fixture::Pong* response, std::function<void(::grpc::Status)>")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/plugin)
execute_process(
    COMMAND ${PROTOC} --proto_path=${FIXTURE_DIR} --plugin=protoc-gen-grpc=${PLUGIN}
        --grpc_out=${WORK}/plugin --descriptor_set_out=${descriptor_set} ${schema}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "protoc cannot generate the code of ${FIXTURE_DIR}/${schema}")
endif()
file(READ ${WORK}/plugin/callbacks_fixture.grpc.pb.h plugin_header)
file(READ ${WORK}/plugin/callbacks_fixture.grpc.pb.cc plugin_source)

# run_step(<case> <header text> <source text>): runs the step on the two texts,
# written to files of their own under <case>; sets step_result, step_error and
# the files' paths, header and source.
function(run_step case header_text source_text)
    set(header ${WORK}/${case}/callbacks_fixture.grpc.pb.h)
    set(source ${WORK}/${case}/callbacks_fixture.grpc.pb.cc)
    file(WRITE ${header} "${header_text}")
    file(WRITE ${source} "${source_text}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DPROTOC=${PROTOC} -DSCHEMA=${schema}
            -DDESCRIPTOR_SET=${descriptor_set} -DHEADER=${header} -DSOURCE=${source} -P ${STEP}
        RESULT_VARIABLE result
        ERROR_VARIABLE error)
    set(step_result ${result} PARENT_SCOPE)
    set(step_error "${error}" PARENT_SCOPE)
    set(header ${header} PARENT_SCOPE)
    set(source ${source} PARENT_SCOPE)
endfunction()

# The plug-in's own code is completed, and says so in its opening comment.
run_step(as_generated "${plugin_header}" "${plugin_source}")
if(NOT step_result EQUAL 0)
    message(SEND_ERROR "as generated: the step failed: ${step_error}")
else()
    foreach(completed ${header} ${source})
        file(STRINGS ${completed} lines)
        set(opening)
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "^//")
                break()
            endif()
            list(APPEND opening "${line}")
        endforeach()
        if(NOT note IN_LIST opening)
            message(SEND_ERROR "as generated: ${completed} opens with [${opening}], without [${note}]")
        endif()
    endforeach()
endif()

# expect_refusal(<case> <header|source> <member>): the member's form, with @ for
# the method's name, is written with Alpha's name in place of Beta's in the
# header or the source.
function(expect_refusal case damaged member)
    string(REPLACE "@" Beta beta_member "${member}")
    string(REPLACE "@" Alpha alpha_member "${member}")
    set(header_text "${plugin_header}")
    set(source_text "${plugin_source}")
    string(FIND "${${damaged}_text}" "${beta_member}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "${case}: the plug-in's ${damaged} holds no [${beta_member}]")
        return()
    endif()
    string(REPLACE "${beta_member}" "${alpha_member}" ${damaged}_text "${${damaged}_text}")
    run_step(${case} "${header_text}" "${source_text}")
    # CMake breaks a message's lines between words.
    string(REGEX REPLACE "[ \n]+" " " said "${step_error}")
    string(FIND "${said}" "${${damaged}}: " names_file)
    string(FIND "${said}" "[Beta]" names_method)
    if(step_result EQUAL 0)
        message(SEND_ERROR "${case}: the step took Beta's member written as Alpha's")
    elseif(names_file EQUAL -1 OR names_method EQUAL -1)
        message(SEND_ERROR "${case}: the step stopped without naming ${${damaged}} and Beta: ${step_error}")
    elseif(EXISTS ${header} OR EXISTS ${source})
        message(SEND_ERROR "${case}: the step stopped and left its output for the next build")
    endif()
endfunction()

expect_refusal(interface header "virtual void @${typed}) = 0")
expect_refusal(implementing_class header "void @${typed}) override")
expect_refusal(source source "::Stub::async::@${typed} f)")

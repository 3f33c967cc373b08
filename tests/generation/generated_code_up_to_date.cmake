# Configures the project with one generator in a scratch directory and builds
# only its generated protocol code, to show that the build knows when that
# code is current: configuring meets no unset policy, a second build generates
# nothing, and a touched schema regenerates its own code and that of the
# schemas importing it, no other. The target built is halvex_proto_autogen,
# whose moc run needs every generated file and nothing compiled.
#
#   cmake -DGENERATOR=<generator> -DSOURCE_DIR=<project> -DWORK=<scratch directory>
#         -P generated_code_up_to_date.cmake
cmake_minimum_required(VERSION 3.20)

set(schemas
    client/client_core.proto client/client_stream.proto common/common_core.proto
    common/common_messages.proto common/error_data.proto common/stream_message.proto
    common/watermark_policy.proto gateway/gateway_core.proto)

# The project as it is, but for a copy of proto/, whose schemas get touched.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source)
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry ${entries})
    if(entry STREQUAL proto)
        file(COPY ${SOURCE_DIR}/proto DESTINATION ${WORK}/source)
    else()
        file(CREATE_LINK ${SOURCE_DIR}/${entry} ${WORK}/source/${entry} SYMBOLIC)
    endif()
endforeach()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR}
        -DHALVEX_BUILD_TESTS=OFF -DHALVEX_SANITIZE=OFF
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring with ${GENERATOR} failed:\n${output}")
endif()
string(REGEX MATCHALL "Policy CMP[0-9]+ is not set" unset_policies "${output}")
if(unset_policies)
    list(REMOVE_DUPLICATES unset_policies)
    message(SEND_ERROR "configuring with ${GENERATOR}: ${unset_policies}")
endif()

# The schemas, sorted, whose code a build's <output> says it generated.
function(generated_schemas output out)
    string(REGEX MATCHALL "Generating code from [^\n]*\\.proto" generated "${output}")
    list(TRANSFORM generated REPLACE "^Generating code from " "")
    list(SORT generated)
    set(${out} ${generated} PARENT_SCOPE)
endfunction()

# expect_generated(<after what> <schemas, sorted...>): builds, and checks that
# exactly these schemas' code was generated.
function(expect_generated after)
    execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target halvex_proto_autogen
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${GENERATOR}, ${after}: the build failed:\n${output}")
    endif()
    generated_schemas("${output}" generated)
    if(NOT "${generated}" STREQUAL "${ARGN}")
        message(SEND_ERROR "${GENERATOR}, ${after}: generated [${generated}], not [${ARGN}]:\n${output}")
    endif()
endfunction()

expect_generated("the first build" ${schemas})
expect_generated("a build of the unchanged tree")
file(TOUCH ${WORK}/source/proto/common/stream_message.proto)
expect_generated("touching the stream frame"
    client/client_stream.proto common/stream_message.proto)
# Imported by the common messages, and through them by the client core.
file(TOUCH ${WORK}/source/proto/common/watermark_policy.proto)
expect_generated("touching the watermark policy"
    client/client_core.proto common/common_messages.proto common/watermark_policy.proto)

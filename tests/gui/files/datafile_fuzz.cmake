# libFuzzer run of the data file reader. The fuzzer needs clang; the rest of the build
# may use another compiler, so clang++ is called directly on the reader's sources and
# linked against the Qt core library the program uses.
set(DATAFILE_GUI_DIR ${CMAKE_CURRENT_LIST_DIR}/../../../gui)
set(DATAFILE_FUZZER ${CMAKE_CURRENT_BINARY_DIR}/fuzz_dataFileReader)
set(DATAFILE_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/fuzz_dataFileReader_corpus)
set(DATAFILE_FUZZ_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_dataFileReader.cpp
    ${DATAFILE_GUI_DIR}/files/DataFileFormat.cpp
    ${DATAFILE_GUI_DIR}/files/DataFileReader.cpp
    ${DATAFILE_GUI_DIR}/files/DataFileWriter.cpp
    ${DATAFILE_GUI_DIR}/files/LoggingFormat.cpp
    ${DATAFILE_GUI_DIR}/channels/TemperatureUnits.cpp)
find_program(DATAFILE_CLANGXX NAMES clang++ clang++-14)
if(DATAFILE_CLANGXX)
    add_custom_command(
        OUTPUT ${DATAFILE_FUZZER}
        COMMAND ${DATAFILE_CLANGXX} -std=c++17 -g -O1 -fPIC -Wall -Wextra
                -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                -I${DATAFILE_GUI_DIR}
                "-I$<JOIN:$<TARGET_PROPERTY:Qt5::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                ${DATAFILE_FUZZ_SOURCES}
                $<TARGET_FILE:Qt5::Core>
                -o ${DATAFILE_FUZZER}
        DEPENDS ${DATAFILE_FUZZ_SOURCES}
                ${DATAFILE_GUI_DIR}/files/DataFileFormat.h ${DATAFILE_GUI_DIR}/files/DataFileReader.h
                ${DATAFILE_GUI_DIR}/files/DataFileWriter.h ${DATAFILE_GUI_DIR}/files/LoggingFormat.h
                ${DATAFILE_GUI_DIR}/measurement/LoggedData.h ${DATAFILE_GUI_DIR}/measurement/ChannelTypes.h
                ${DATAFILE_GUI_DIR}/channels/TemperatureUnits.h ${DATAFILE_GUI_DIR}/files/GuiSettings.h
        COMMENT "Building the libFuzzer target for the data file reader"
        COMMAND_EXPAND_LISTS
        VERBATIM)
    add_custom_target(datafile_fuzzer ALL DEPENDS ${DATAFILE_FUZZER})
    file(MAKE_DIRECTORY ${DATAFILE_FUZZ_CORPUS})
    # New inputs go to the corpus in the build tree; the seeds stay untouched.
    add_test(NAME datafile_fuzz_dataFileReader
             COMMAND ${DATAFILE_FUZZER} -max_total_time=10 -seed=1 -timeout=10 -rss_limit_mb=2048
                     -max_len=65536 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_dataFileReader-
                     -print_final_stats=1 ${DATAFILE_FUZZ_CORPUS} ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus)
    set_tests_properties(datafile_fuzz_dataFileReader PROPERTIES
        TIMEOUT 120
        FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer;ERROR: libFuzzer;runtime error:;==ERROR")
else()
    message(WARNING "clang++ not found: the data file fuzz test will fail (run scripts/install-deps.sh)")
    add_test(NAME datafile_fuzz_dataFileReader
             COMMAND sh -c "echo 'clang++ with libFuzzer is needed for this test' >&2; exit 1")
endif()

# riradurid agree's comparison of two logs of 5,000 lines.
add_executable(bench_agree ${CMAKE_CURRENT_LIST_DIR}/bench_agree.cpp)
target_link_libraries(bench_agree PRIVATE rira_agreecommand Qt6::Core benchmark::benchmark)

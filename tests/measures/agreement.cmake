rira_add_test(test_agreement
  ${CMAKE_CURRENT_LIST_DIR}/matchingtest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliabilitytest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agreementtest.cpp)
target_link_libraries(test_agreement PRIVATE rira_agreement)

rira_add_test(test_comparisonwindow ${CMAKE_CURRENT_LIST_DIR}/comparisonwindowtest.cpp)
target_link_libraries(test_comparisonwindow PRIVATE rira_agreementview)

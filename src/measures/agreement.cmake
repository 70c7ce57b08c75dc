# The agreement of two scorings of one drive: matching of fixations, kappa, ICC, the figures and
# their CSV. No widgets.
add_library(rira_agreement STATIC
  ${CMAKE_CURRENT_LIST_DIR}/matching.h ${CMAKE_CURRENT_LIST_DIR}/matching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability.h ${CMAKE_CURRENT_LIST_DIR}/reliability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agreement.h ${CMAKE_CURRENT_LIST_DIR}/agreement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agreementcsv.h ${CMAKE_CURRENT_LIST_DIR}/agreementcsv.cpp)
target_include_directories(rira_agreement PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(rira_agreement PUBLIC rira_measures rira_log Qt6::Core)

# The comparison window: figures, disagreements, both scorings side by side.
add_library(rira_agreementview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/comparisonwindow.h ${CMAKE_CURRENT_LIST_DIR}/comparisonwindow.cpp)
target_link_libraries(rira_agreementview PUBLIC rira_agreement rira_seams Qt6::Widgets)

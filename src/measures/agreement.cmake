# The agreement of two scorings of one drive: matching of fixations, kappa, ICC. No widgets.
add_library(rira_agreement STATIC
  ${CMAKE_CURRENT_LIST_DIR}/matching.h ${CMAKE_CURRENT_LIST_DIR}/matching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability.h ${CMAKE_CURRENT_LIST_DIR}/reliability.cpp)
target_include_directories(rira_agreement PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(rira_agreement PUBLIC Qt6::Core)

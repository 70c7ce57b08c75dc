# `riradurid agree`: the agreement of two scorings from their CSV logs; no window, no display.
add_library(rira_agreecommand STATIC
  ${CMAKE_CURRENT_LIST_DIR}/agreeinput.h ${CMAKE_CURRENT_LIST_DIR}/agreeinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agreecommand.h ${CMAKE_CURRENT_LIST_DIR}/agreecommand.cpp)
target_include_directories(rira_agreecommand PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rira_agreecommand PUBLIC rira_agreement rira_csvfixations rira_commandfiles rira_log Qt6::Core)
target_link_libraries(riradurid PRIVATE rira_agreecommand)

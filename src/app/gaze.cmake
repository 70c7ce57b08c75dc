# `riradurid gaze` and `riradurid fixations`: an eye tracker's export on a video's frames, as CSV; no
# window, no display.
add_library(rira_gazecommand STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gazecommand.h ${CMAKE_CURRENT_LIST_DIR}/gazecommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gazedetect.h ${CMAKE_CURRENT_LIST_DIR}/gazedetect.cpp)
target_include_directories(rira_gazecommand PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rira_gazecommand PUBLIC rira_gaze rira_video rira_log Qt6::Core)
target_link_libraries(riradurid PRIVATE rira_gazecommand)

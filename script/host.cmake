# The script host (library `script`). LuaSocket's native part is Debian's shared library, opened on
# first use (LuaSocket.cpp); its Lua part is compiled in from Debian's socket.lua.
find_file(LUASOCKET_LUA socket.lua PATHS /usr/share/lua/5.3 NO_DEFAULT_PATH REQUIRED)
file(READ ${LUASOCKET_LUA} luasocket_source)
set(luasocket_header ${CMAKE_CURRENT_BINARY_DIR}/generated/script/LuaSocketSource.h)
file(CONFIGURE OUTPUT ${luasocket_header}
  CONTENT "#pragma once\n// Generated from LuaSocket's socket.lua.\nstatic const char kLuaSocketSource[] = R\"__luasocket__(@luasocket_source@)__luasocket__\";\n"
  @ONLY)

add_library(script
  ${CMAKE_CURRENT_SOURCE_DIR}/LuaBehaviour.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LuaEnv.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LuaManager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LuaSampler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModuleReload.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LuaSocket.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TweenForLua.cpp
)
target_include_directories(script PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(script PUBLIC platform base content script_bind PkgConfig::LUA)

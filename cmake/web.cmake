# The WebAssembly engine, built by emscripten (emcmake cmake -S . -B build-web): the same sources
# at one level (0), the platform layer of src/system/ in its web form. kestrova.js (with
# kestrova.wasm) runs as a Web Worker or under Node; KESTROVA_WEB_THREADS=ON builds kestrova-mt.js,
# the threaded flavour for cross-origin-isolated pages (its search threads are pthreads).
set(CMAKE_CXX_FLAGS_RELEASE "-O3")
set(KESTROVA_WEB_DIR ${CMAKE_SOURCE_DIR}/src/system)
if(KESTROVA_WEB_THREADS)
  set(web_name kestrova-mt)
  add_compile_options(-pthread)
  # The engine's main runs on a thread of its own, so that the worker's JavaScript thread stays
  # free to take the messages (and to start the search threads' workers).
  set(web_thread_flags -pthread -sPROXY_TO_PTHREAD=1)
  set(web_flavour_flags ${web_thread_flags} -sINITIAL_MEMORY=128MB)
else()
  set(web_name kestrova)
  # A search polls for input every 65536 nodes; in the single-threaded worker that poll gives the
  # worker's event loop a turn (Asyncify), so that messages reach the engine while it thinks.
  set(web_flavour_flags -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sASYNCIFY_IMPORTS=[kestrova_wait_input,kestrova_yield] -sINITIAL_MEMORY=64MB)
endif()

file(GLOB KESTROVA_SOURCES CONFIGURE_DEPENDS src/*/*.cpp)
list(FILTER KESTROVA_SOURCES EXCLUDE REGEX "/src/programs/")
add_executable(${web_name} src/dispatch.cpp src/main.cpp ${KESTROVA_SOURCES})
target_include_directories(${web_name} PRIVATE src)
target_compile_definitions(${web_name} PRIVATE KESTROVA_LEVEL=0 KESTROVA_BOOK_DIR="/")
# The memory grows as the hash tables ask, up to 1 GiB (Hash is at most WEB_MAX_HASH_MIB).
target_link_options(${web_name} PRIVATE ${web_flavour_flags} -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=1GB -sEXIT_RUNTIME=1 -sENVIRONMENT=web,worker,node
  -sEXPORTED_RUNTIME_METHODS=[lengthBytesUTF8,stringToUTF8]
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  --pre-js ${KESTROVA_WEB_DIR}/web-pre.js --js-library ${KESTROVA_WEB_DIR}/web-library.js
  --embed-file ${CMAKE_SOURCE_DIR}/kesbook.pgn@/kesbook.pgn)
set_property(TARGET ${web_name} APPEND PROPERTY LINK_DEPENDS
  ${KESTROVA_WEB_DIR}/web-pre.js ${KESTROVA_WEB_DIR}/web-library.js ${CMAKE_SOURCE_DIR}/kesbook.pgn)

# kestrova-bench.js for Node (it reads its positions from the machine's files): the WebAssembly
# search beside the native one, without the worker. Not part of dist/web.
add_executable(${web_name}-bench src/dispatch.cpp src/programs/bench.cpp ${KESTROVA_SOURCES})
target_include_directories(${web_name}-bench PRIVATE src)
target_compile_definitions(${web_name}-bench PRIVATE KESTROVA_LEVEL=0 KESTROVA_BOOK_DIR="/")
target_link_options(${web_name}-bench PRIVATE ${web_thread_flags} -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=96MB
  -sMAXIMUM_MEMORY=1GB -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1)

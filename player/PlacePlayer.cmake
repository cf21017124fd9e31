# cmake -DFROM=<npm package folder> -DTO=<folder beside the program> -P PlacePlayer.cmake
# Copies what the player runs (scripts, wasm) and its licences; leaves source maps behind.
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
file(GLOB files ${FROM}/*.js ${FROM}/*.wasm ${FROM}/LICENSE*)
if(NOT files)
  message(FATAL_ERROR "No player files in ${FROM}")
endif()
file(COPY ${files} DESTINATION ${TO})

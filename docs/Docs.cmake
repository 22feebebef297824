# The API reference, as HTML in docs/ of the build folder, made with every build (a second or
# two): libkelvane's public headers with Doxygen (docs/api/), installed with libkelvane-dev, and
# the Python package's docstrings with pydoc (docs/python/), installed with python3-kelvane.
# A Doxygen warning, or a Python name without its docstring, fails the build.
find_program(DOXYGEN_EXECUTABLE doxygen)
find_program(KELVANE_FILTER_PYTHON NAMES python3)
if(DOXYGEN_EXECUTABLE AND KELVANE_FILTER_PYTHON)
  set(api_dir ${CMAKE_BINARY_DIR}/docs/api)
  set(doc_comments "${KELVANE_FILTER_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/api/doc_comments.py")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/api/Doxyfile.in ${api_dir}/Doxyfile @ONLY)
  file(GLOB api_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/kelvane/*.hpp)
  # The pages use no script (docs/api/header.html): Doxygen's copies of jQuery and of its own
  # scripts are left out.
  add_custom_command(OUTPUT ${api_dir}/html/index.html
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${api_dir}/html
                     COMMAND ${DOXYGEN_EXECUTABLE} ${api_dir}/Doxyfile
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${api_dir}/html/jquery.js ${api_dir}/html/dynsections.js
                             ${api_dir}/html/menudata.js
                     DEPENDS ${api_headers} ${api_dir}/Doxyfile ${CMAKE_CURRENT_LIST_DIR}/api/header.html
                             ${CMAKE_CURRENT_LIST_DIR}/api/mainpage.md ${CMAKE_CURRENT_LIST_DIR}/api/doc_comments.py
                     COMMENT "C++ API reference (Doxygen)" VERBATIM)
  add_custom_target(kelvane-api-docs ALL DEPENDS ${api_dir}/html/index.html)
  install(DIRECTORY ${api_dir}/html/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libkelvane-dev/html COMPONENT dev)
else()
  message(STATUS "doxygen not found: no C++ API reference")
endif()

if(TARGET kelvane_python)
  set(python_docs ${CMAKE_BINARY_DIR}/docs/python)
  add_custom_command(OUTPUT ${python_docs}/kelvane.html
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${python_docs}
                     COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${CMAKE_BINARY_DIR}/python PYTHONDONTWRITEBYTECODE=1
                             ${Python_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/python/pydoc_html.py ${python_docs}
                     DEPENDS kelvane_python $<TARGET_FILE:kelvane_python> ${CMAKE_CURRENT_LIST_DIR}/python/pydoc_html.py
                             ${PROJECT_SOURCE_DIR}/python/kelvane/__init__.py
                     COMMENT "Python reference (pydoc)" VERBATIM)
  add_custom_target(kelvane-python-docs ALL DEPENDS ${python_docs}/kelvane.html)
  install(DIRECTORY ${python_docs}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-kelvane/html COMPONENT python)
endif()

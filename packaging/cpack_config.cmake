# Read by cpack when it runs (variables set before include(CPack) are visible here).
if(CPACK_HALVIK_SANITIZED)
    message(FATAL_ERROR "halvik-crm: this build uses the sanitizers (HALVIK_SANITIZE=ON); "
        "package a build configured with -DCMAKE_BUILD_TYPE=RelWithDebInfo and without them")
endif()

# The HR service's address compiled into the program, as a person writes it: the service's https
# address (https://hr.example.com), to which the API's path (/api/v1/) is added where it is
# missing, as the sign-in does with a company's address. Anything else stops the configuration
# with the form it expects: a program built with it could reach no service.
#
# Run as a script (cmake -DZUV_API_BASE_URL=... -P ZuvApiAddress.cmake) it prints the address
# the program would use, or stops as the configuration would.
function(zuv_api_address raw out)
    string(STRIP "${raw}" address)
    # None given: the program's own placeholder, as before any address is known.
    if(address STREQUAL "")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    # https, a host (a name, or an IPv6 address in brackets) with a port or not, a path at most:
    # no credentials, query or fragment, and never a port without its host.
    if(NOT address MATCHES "^https://([^]/?#@ :[]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]*)?(/[^?#@ ]*)?$")
        # The value itself is not repeated: it may carry a password.
        message(FATAL_ERROR "ZUV_API_BASE_URL is not an address the program can use. "
            "Give the HR service's https address, such as "
            "-DZUV_API_BASE_URL=https://hr.example.com (the API path /api/v1/ is added) or "
            "-DZUV_API_BASE_URL=https://hr.example.com/api/v1/")
    endif()
    string(REGEX REPLACE "/+$" "" address "${address}")
    if(NOT address MATCHES "/api/v1$")
        string(APPEND address "/api/v1")
    endif()
    set(${out} "${address}/" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zuv_api_address("${ZUV_API_BASE_URL}" address)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${address}")
endif()

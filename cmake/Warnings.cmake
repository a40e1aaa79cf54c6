# The warnings the tool's own code is held to, in every build of it: the tool, the simulated
# luminaire, the demo, the tests, the benchmarks and the fuzz targets. Qt's headers come in as
# system headers and are not held to them.
#
# A warning fails the build where TALVERA_WARNINGS_AS_ERRORS is set, as CI sets it (in the
# environment or on the cmake command line); elsewhere a newer compiler's new warning does not
# stop a technician's build.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2
                    -Wcast-qual -Wundef)

set(warningsAsErrors OFF)
if("$ENV{TALVERA_WARNINGS_AS_ERRORS}")
    set(warningsAsErrors ON)
endif()
option(TALVERA_WARNINGS_AS_ERRORS "A compiler warning fails the build" ${warningsAsErrors})
if(TALVERA_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

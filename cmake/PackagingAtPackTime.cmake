# Read by cpack for each package it makes. Each package's synopsis is the first
# line of its own description; the project-wide summary would replace it.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)

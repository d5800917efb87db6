# The version a build carries, from the checkout (docs/release.md):
#
#   0.3                      the release's commit, clean: CHANGELOG.md's first
#                            version heading is "## 0.3", the project's
#                            version, no entry stands under "## Unreleased",
#                            and the commit before it was not already so
#   0.3+dev.g0123456789      any other commit (the first ten hex digits of it)
#   0.3+dev.g0123456789.dirty  a checkout with uncommitted changes
#   0.3+dev.unknown          no commit to name (no git, or not a checkout)
#
# cmake -DSOURCE_DIR=<checkout> -DVERSION=<project version> -P BuildVersion.cmake
#   prints the version and, on a second line, why it is what it is.
# With -DOUT_DIR=<dir> -DTEMPLATES=<res> -DNUMBERS=<a,b,c,d> -DQUAD=<a.b.c.d>
#   it writes <dir>/KestrumVersion.h, <dir>/Kestrum.exe.manifest and
#   <dir>/version.txt (the two lines), each only when its content changes, so
#   that an unchanged version relinks nothing. The build runs it every time.
cmake_minimum_required(VERSION 3.20)

foreach(required SOURCE_DIR VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "BuildVersion.cmake: -D${required}=... is missing")
  endif()
endforeach()

find_program(GIT_EXECUTABLE git)

# git in the checkout; a clone that belongs to another user (as CI's may) is
# still read, and nothing is written to it (no index refresh).
function(checkout_git out_var result_var)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -c "safe.directory=${SOURCE_DIR}" --no-optional-locks
                          -C "${SOURCE_DIR}" ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${output}" PARENT_SCOPE)
  set(${result_var} "${result}" PARENT_SCOPE)
endfunction()

# Whether a changelog's text names VERSION as the release it describes: its
# first version heading is "## VERSION" and "## Unreleased", if it is there,
# has nothing under it. why_var says what is wrong otherwise.
function(changelog_is_release text version is_var why_var)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(section "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## +(.*[^ ])")
      set(heading "${CMAKE_MATCH_1}")
      if(heading STREQUAL "Unreleased")
        set(section unreleased)
        continue()
      endif()
      if(heading STREQUAL version)
        set(${is_var} TRUE PARENT_SCOPE)
        set(${why_var} "" PARENT_SCOPE)
      else()
        set(${is_var} FALSE PARENT_SCOPE)
        set(${why_var} "the first version in CHANGELOG.md is ${heading}, not the project's ${version}" PARENT_SCOPE)
      endif()
      return()
    elseif(section STREQUAL "unreleased" AND line MATCHES "[^ \t]")
      set(${is_var} FALSE PARENT_SCOPE)
      set(${why_var} "CHANGELOG.md has entries under Unreleased" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${is_var} FALSE PARENT_SCOPE)
  set(${why_var} "CHANGELOG.md has no heading for ${version}" PARENT_SCOPE)
endfunction()

set(commit "")
if(GIT_EXECUTABLE)
  # The checkout's own commit, not that of a checkout the tree lies in.
  checkout_git(top result rev-parse --show-toplevel)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(result EQUAL 0 AND EXISTS "${top}")
    file(REAL_PATH "${top}" top)
  endif()
  if(result EQUAL 0 AND top STREQUAL source_real)
    checkout_git(commit result rev-parse --verify -q "HEAD^{commit}")
  endif()
  if(NOT result EQUAL 0 OR NOT commit MATCHES "^[0-9a-f]+$")
    set(commit "")
  endif()
endif()

if(commit STREQUAL "")
  set(build_version "${VERSION}+dev.unknown")
  set(why "no commit to name: not a git checkout, or no git")
else()
  # A fixed number of digits, not git's shortest unique one, which grows
  # with the repository: two clones of one commit name it alike.
  string(SUBSTRING "${commit}" 0 10 short)
  set(dev_version "${VERSION}+dev.g${short}")
  checkout_git(changes result status --porcelain --untracked-files=no)
  file(READ "${SOURCE_DIR}/CHANGELOG.md" changelog)
  changelog_is_release("${changelog}" "${VERSION}" is_release why)
  if(NOT result EQUAL 0)
    set(build_version "${dev_version}.dirty")
    set(why "git cannot tell whether the checkout has uncommitted changes")
  elseif(NOT changes STREQUAL "")
    set(build_version "${dev_version}.dirty")
    set(why "the checkout has uncommitted changes")
  elseif(NOT is_release)
    set(build_version "${dev_version}")
  else()
    # The release's commit is the first that reads so: the one before it
    # must not already name the same release.
    checkout_git(parent result rev-parse --verify -q "HEAD~1^{commit}")
    if(result EQUAL 0)
      checkout_git(parent_changelog result_changelog show "HEAD~1:CHANGELOG.md")
      checkout_git(parent_lists result_lists show "HEAD~1:CMakeLists.txt")
      set(parent_version "")
      if(parent_lists MATCHES "project\\(Kestrum VERSION ([0-9.]+)")
        set(parent_version "${CMAKE_MATCH_1}")
      endif()
      set(parent_is_release FALSE)
      if(result_changelog EQUAL 0 AND parent_version STREQUAL VERSION)
        changelog_is_release("${parent_changelog}" "${VERSION}" parent_is_release ignored)
      endif()
      if(parent_is_release)
        set(build_version "${dev_version}")
        set(why "a commit after the release's commit of ${VERSION}")
      else()
        set(build_version "${VERSION}")
        set(why "the release's commit of ${VERSION}")
      endif()
    else()
      checkout_git(shallow result rev-parse --is-shallow-repository)
      if(shallow STREQUAL "false")
        set(build_version "${VERSION}")
        set(why "the release's commit of ${VERSION}")
      else()
        set(build_version "${dev_version}")
        set(why "a shallow clone: the commit before this one is not there to tell the release's commit from a later one")
      endif()
    endif()
  endif()
endif()

if(NOT DEFINED OUT_DIR)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${build_version}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${why}")
  return()
endif()

# The manifest's assemblyIdentity takes four numbers only: there the
# project's; its description names the build.
set(KESTRUM_VERSION_TEXT "${build_version}")
# A development build says so to tools too: the version information's flags
# mark it pre-release and private, and its PrivateBuild string is what
# follows the number ("dev.g0123456789", ".dirty" after it where it applies).
# The release carries neither.
if(build_version MATCHES "^[^+]*\\+(.+)$")
  set(KESTRUM_VERSION_FLAGS "VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD")
  set(KESTRUM_PRIVATE_BUILD "${CMAKE_MATCH_1}")
else()
  set(KESTRUM_VERSION_FLAGS "0")
  set(KESTRUM_PRIVATE_BUILD "")
endif()
set(KESTRUM_VERSION_NUMBERS "${NUMBERS}")
set(KESTRUM_VERSION_QUAD "${QUAD}")
configure_file("${TEMPLATES}/KestrumVersion.h.in" "${OUT_DIR}/KestrumVersion.h" @ONLY)
configure_file("${TEMPLATES}/Kestrum.manifest" "${OUT_DIR}/Kestrum.exe.manifest" @ONLY)
file(CONFIGURE OUTPUT "${OUT_DIR}/version.txt" CONTENT "${build_version}\n${why}\n")

# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS):
# every folder rwxr-xr-x, as Debian's packages have them. The files keep the
# modes that install gave them, which no umask changes.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

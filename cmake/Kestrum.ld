/* The launcher's section layout, for ld's 32-bit PE output.
 *
 * The image is linked with a file alignment of 4096 bytes, so the loader can
 * map its sections from the file instead of copying each one into memory of
 * its own. Every section then costs up to a page of padding in the file, so
 * there are as few as the protections need: code with every read-only
 * part (constant data, unwind tables), writable data with the whole import
 * table, the start-up tables and thread-local data, the zeroed data, the
 * resources, and the relocations the loader needs to move the image.
 *
 * The symbols set here are the ones the start-up code of the MinGW runtime
 * and the linker's PE writer look for; each group says which.
 */
OUTPUT_FORMAT(pei-i386)

SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);

  /* Read-only, executable: code, then constant data, then unwind tables. */
  .text __image_base__ + __section_alignment__ :
  {
    KEEP (*(SORT_NONE(.init)))
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.gnu.linkonce.t.*)
    /* Static constructors and destructors, for the runtime's __main: each
       list starts with -1 and ends with 0. */
    ___CTOR_LIST__ = .;
    __CTOR_LIST__ = .;
    LONG (-1);
    KEEP (*(.ctors))
    KEEP (*(.ctor))
    KEEP (*(SORT_BY_NAME(.ctors.*)))
    LONG (0);
    ___DTOR_LIST__ = .;
    __DTOR_LIST__ = .;
    LONG (-1);
    KEEP (*(.dtors))
    KEEP (*(.dtor))
    KEEP (*(SORT_BY_NAME(.dtors.*)))
    LONG (0);
    KEEP (*(SORT_NONE(.fini)))
    PROVIDE (etext = .);
    PROVIDE (_etext = .);
    KEEP (*(.gcc_except_table))

    *(.rdata)
    *(SORT(.rdata$*))
    *(.rodata)
    *(.rodata.*)
    /* Fix-ups the runtime applies at start for data imported from a DLL. */
    . = ALIGN(4);
    __rt_psrelocs_start = .;
    KEEP (*(.rdata_runtime_pseudo_reloc))
    __rt_psrelocs_end = .;
    ___RUNTIME_PSEUDO_RELOC_LIST__ = __rt_psrelocs_start;
    __RUNTIME_PSEUDO_RELOC_LIST__ = __rt_psrelocs_start;
    ___RUNTIME_PSEUDO_RELOC_LIST_END__ = __rt_psrelocs_end;
    __RUNTIME_PSEUDO_RELOC_LIST_END__ = __rt_psrelocs_end;

    /* The unwinder walks these from crtbegin.o's start to crtend.o's end
       marker, so they stay together and in link order. */
    KEEP (*(.eh_frame*))
  }

  /* Writable. */
  .data BLOCK(__section_alignment__) :
  {
    __data_start__ = .;
    *(.data)
    *(.data2)
    *(SORT(.data$*))
    *(.gnu.linkonce.d.*)
    KEEP (*(.jcr))
    __data_end__ = .;

    /* The import table, whole, in the order the loader reads it: directory
       entries and their terminator, the lookup tables, the address table
       it fills, names. objdump reads the lookup tables and names only from
       the directory's own section (with the lookup tables in .text it
       listed the DLLs but not one function), and a section of their own
       would cost two pages. With none, the PE writer takes the import
       directory and the address table from the symbols named after their
       parts: the directory ends at ".idata$4", the address table at
       ".idata$6". The lookup tables are sorted as the address table is, so
       they match it entry for entry. */
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(. - __image_base__);
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    /* The DLLs' names, from each import library's tail member. Each
       function's member (libkernel32s00135.o, libmsvcrt_defs00057.o) has a
       word in .idata$7 as well, only a reference that pulls its library's
       head member into the link: nothing reads it, and it is discarded
       below. Members named otherwise keep theirs, which costs only room. */
    KEEP (SORT(*)(EXCLUDE_FILE (*s[0-9][0-9][0-9][0-9][0-9].o) .idata$7))

    /* The runtime's tables of start-up and exit functions and of TLS
       callbacks, bounded by its own markers (.CRT$XCA .. .CRT$XTZ). */
    KEEP (*(SORT(.CRT$*)))

    /* The thread-local data's template, between the runtime's _tls_start
       (.tls) and _tls_end (.tls$ZZZ). */
    ___tls_start__ = .;
    KEEP (*(.tls$AAA))
    KEEP (*(.tls))
    KEEP (*(.tls$))
    KEEP (*(SORT(.tls$*)))
    KEEP (*(.tls$ZZZ))
    ___tls_end__ = .;
  }

  .bss BLOCK(__section_alignment__) :
  {
    __bss_start__ = .;
    *(.bss)
    *(SORT(.bss$*))
    *(.gnu.linkonce.b.*)
    *(COMMON)
    __bss_end__ = .;
  }

  .rsrc BLOCK(__section_alignment__) :
  {
    KEEP (*(.rsrc))
    KEEP (*(SORT(.rsrc$*)))
  }

  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }

  /DISCARD/ :
  {
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.idata$7)
  }
}

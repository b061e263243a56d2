// anyhow-1.0.69/src/ptr.rs: a `?Sized` relaxation in the where clause. The
// builder type must carry it too, or its parameter is `Sized` while the
// impls over it are not.
use core::ptr::NonNull;

#[derive(Stepforge)]
pub struct Own<T>
where
    T: ?Sized,
{
    pub ptr: NonNull<T>,
}
